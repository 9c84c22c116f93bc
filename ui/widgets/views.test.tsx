// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createDefaultState } from "../state/document";
import { CalendarView } from "./calendar/CalendarView";
import { StoreContext } from "../components/useStore";
import { Store } from "../state/store";
import { CityPicker, WeatherCitySection } from "./weather/CityPicker";
import { WeatherCard } from "./weather/WeatherCard";
import type { WeatherSourceDeps } from "./weather/weatherSource";
import { WallpaperView } from "./wallpaper/WallpaperView";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLElement | null = null;

async function render(node: React.ReactNode): Promise<HTMLElement> {
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  await act(async () => root!.render(node));
  return host;
}

afterEach(() => {
  vi.useRealTimers();
  act(() => root?.unmount());
  host?.remove();
  root = host = null;
});

const byTestId = (el: HTMLElement, id: string) => el.querySelector<HTMLElement>(`[data-testid="${id}"]`);
const button = (el: HTMLElement, label: string) => [...el.querySelectorAll("button")].find((b) => b.textContent?.trim() === label)!;
const click = (el: Element) => act(async () => void (el as HTMLElement).click());

describe("plan calendar view", () => {
  it("看前一天 from the first of a month selects the last day before it while the grid stays", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 2, 1, 9));
    const view = await render(<CalendarView state={createDefaultState(new Date(2026, 2, 1).getTime())} />);
    expect(byTestId(view, "calendar.detailDate")?.textContent).toBe("2026-03-01");
    await click(byTestId(view, "calendar.previousDay")!);
    expect(byTestId(view, "calendar.detailDate")?.textContent).toBe("2026-02-28");
    expect(view.querySelector('[data-date="2026-03-01"]')).not.toBeNull();
    expect(view.querySelector('[data-date="2026-02-28"]')).toBeNull();
    expect(byTestId(view, "calendar.kind")?.textContent).toBe("补班 · 春节调休");
  });
});

describe("city picker", () => {
  it("searches on Enter, lists places, and stores the chosen one", async () => {
    const geocode = vi.fn(async () => ({ results: [{ name: "杭州", admin1: "浙江", country: "中国", latitude: 30.29, longitude: 120.16 }] }));
    const onChoose = vi.fn();
    const view = await render(<CityPicker cityName="乌鲁木齐" onChoose={onChoose} geocode={geocode} />);
    const input = byTestId(view, "weather.cityInput") as HTMLInputElement;
    await act(async () => input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    expect(geocode).not.toHaveBeenCalled(); // blank: nothing happens

    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, "杭州");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await act(async () => input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    expect(geocode).toHaveBeenCalledWith("杭州");
    await click(button(view, "杭州 · 浙江 中国"));
    expect(onChoose).toHaveBeenCalledWith({ name: "杭州", lat: 30.29, lon: 120.16 });
    expect(byTestId(view, "weather.cityMessage")?.textContent).toBe("已切到 杭州");
    expect(input.value).toBe("");
    expect(byTestId(view, "weather.cityResults")).toBeNull();
    expect(button(view, "乌鲁木齐").getAttribute("aria-pressed")).toBe("true");
  });

  it("says when nothing was found and when the network failed", async () => {
    let answer: () => Promise<unknown> = async () => ({});
    const view = await render(<CityPicker cityName="北京" onChoose={() => {}} geocode={() => answer()} />);
    const input = byTestId(view, "weather.cityInput") as HTMLInputElement;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, "火星");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await click(byTestId(view, "weather.citySearch")!);
    expect(byTestId(view, "weather.cityMessage")?.textContent).toBe("没找到这个地名，换个说法试试");
    answer = async () => Promise.reject(new Error("offline"));
    await click(byTestId(view, "weather.citySearch")!);
    expect(byTestId(view, "weather.cityMessage")?.textContent).toBe("网络没连上，先用下面的常用城市吧");
  });
});

describe("weather city section", () => {
  it("stores a preset city in the settings and shows it as the current one", async () => {
    const store = new Store({ initial: createDefaultState(0) });
    const view = await render(<StoreContext.Provider value={store}><WeatherCitySection geocode={async () => ({})} /></StoreContext.Provider>);
    expect(byTestId(view, "settings.weatherCity.current")?.textContent).toBe("当前 · 乌鲁木齐");
    await click(button(view, "上海"));
    expect(store.state.settings).toMatchObject({ cityName: "上海", cityLat: 31.2304, cityLon: 121.4737 });
    expect(byTestId(view, "settings.weatherCity.current")?.textContent).toBe("当前 · 上海");
    expect(button(view, "上海").getAttribute("aria-pressed")).toBe("true");
  });
});

describe("weather card", () => {
  it("without any forecast says the weather did not connect", async () => {
    const deps: WeatherSourceDeps = { fetchForecast: async () => Promise.reject(new Error("down")), readCache: () => null, writeCache: () => {}, clock: () => 0 };
    const opened = vi.fn();
    const view = await render(<WeatherCard city={{ cityName: "北京", cityLat: 39.9, cityLon: 116.4 }} onOpenWeather={opened} onOpenSettings={() => {}} deps={deps} />);
    expect(byTestId(view, "weather.empty")?.textContent).toBe("天气没连上，点右上角再试一次");
    await click(byTestId(view, "weather.refresh")!);
    expect(opened).not.toHaveBeenCalled(); // the refresh button does not open the seven-day view
    await click(byTestId(view, "weather.card")!);
    expect(opened).toHaveBeenCalledOnce();
  });
});

describe("wallpaper gallery", () => {
  it("a stored id that names no picture selects nothing: no chips, the three actions disabled", async () => {
    const store = new Store({ initial: { ...createDefaultState(0), settings: { ...createDefaultState(0).settings, wallpaper: "gone" } } });
    const view = await render(<StoreContext.Provider value={store}><WallpaperView /></StoreContext.Provider>);
    expect(view.textContent).not.toContain("使用中");
    expect(view.textContent).not.toContain("已应用");
    expect(byTestId(view, "wallpaper.preview")?.textContent).toContain("未选择");
    for (const id of ["wallpaper.apply", "wallpaper.download", "wallpaper.desktop"]) {
      expect((byTestId(view, id) as HTMLButtonElement).disabled).toBe(true);
    }
    // Restoring the default is still offered, since a value is stored.
    await click(byTestId(view, "wallpaper.restore")!);
    expect(store.state.settings.wallpaper).toBeNull();
  });
});
