import { describe, expect, it } from "vitest";
import { pictureToJpegBase64, preparationReason, setDesktopWallpaper, type PictureEnv } from "./preparePicture";

const LONG = "A".repeat(20_000);

/** A page stand-in that records what the preparation asked of it. */
function env(over: Partial<PictureEnv> & { dataUrl?: string; noContext?: boolean } = {}) {
  const seen: string[] = [];
  const e: PictureEnv = {
    fetch: async (address) => (seen.push(`fetch ${address}`), { ok: true, status: 200, blob: async () => new Blob(["x"]) }),
    decode: async () => ({ width: 4000, height: 3000, close: () => void seen.push("close") }),
    loadImage: async (address) => (seen.push(`image ${address}`), { naturalWidth: 800, naturalHeight: 600 }),
    createCanvas: (width, height) => {
      seen.push(`canvas ${width}x${height}`);
      const context = {
        fillStyle: "",
        fillRect: (x: number, y: number, w: number, h: number) => void seen.push(`fill ${context.fillStyle} ${x},${y},${w},${h}`),
        drawImage: (_s: never, x: number, y: number, w: number, h: number) => void seen.push(`draw ${x},${y},${w},${h}`),
      };
      return {
        getContext: () => (over.noContext ? null : context),
        toDataURL: (type: string, quality: number) => (seen.push(`export ${type} ${quality}`), over.dataUrl ?? `data:image/jpeg;base64,${LONG}`),
      };
    },
    ...over,
  };
  return { e, seen };
}

describe("picture preparation", () => {
  it("scales a 4000 × 3000 picture to 2560 × 1920 on white and exports JPEG at 0.93", async () => {
    const { e, seen } = env();
    expect(await pictureToJpegBase64("pic.png", e)).toBe(LONG);
    expect(seen).toEqual(["fetch pic.png", "canvas 2560x1920", "fill #ffffff 0,0,2560,1920", "draw 0,0,2560,1920", "export image/jpeg 0.93", "close"]);
  });

  it("takes 1920 × 1080 when the decoder reports no size", async () => {
    const { e, seen } = env({ decode: async () => ({ width: 0, height: 0 }) });
    await pictureToJpegBase64("pic.png", e);
    expect(seen).toContain("canvas 1920x1080");
  });

  it("falls back to an image element when the fetch fails in any way", async () => {
    const failures: Partial<PictureEnv>[] = [
      { fetch: async () => ({ ok: false, status: 404, blob: async () => new Blob() }) },
      { fetch: async () => { throw new TypeError("Failed to fetch"); } },
      { decode: async () => { throw new Error("undecodable"); } },
    ];
    for (const failure of failures) {
      const { e, seen } = env(failure);
      expect(await pictureToJpegBase64("https://photos.test/p", e)).toBe(LONG);
      expect(seen).toContain("image https://photos.test/p");
      expect(seen).toContain("canvas 800x600");
    }
  });

  it("fails with the reason the picture could not be used", async () => {
    const noFetch = { fetch: async () => { throw new TypeError("offline"); } };
    const cases: [Parameters<typeof env>[0], string][] = [
      [{ ...noFetch, loadImage: async () => { throw new Error("图片加载失败"); } }, "图片加载失败"],
      [{ ...noFetch, loadImage: async () => ({ naturalWidth: 0, naturalHeight: 0 }) }, "图片解码失败"],
      [{ noContext: true }, "canvas 不可用"],
      [{ dataUrl: `data:image/jpeg;base64,${"A".repeat(19_999)}` }, "这张图解码出来是空的"],
    ];
    for (const [over, reason] of cases) {
      await expect(pictureToJpegBase64("p", env(over).e)).rejects.toThrow(reason);
    }
  });
});

describe("the desktop wallpaper wrapper", () => {
  type Answer = { ok: true; value: unknown } | { ok: false; error: string };
  const host = (answer: Answer, present = true) => {
    const calls: unknown[] = [];
    return {
      calls,
      h: {
        present,
        attempt: async <T,>(name: string, args: Record<string, unknown> = {}) => (calls.push([name, (args.data as string).length]), answer as never as { ok: true; value: T }),
      },
    };
  };
  const quiet = () => {
    const lines: string[] = [];
    return { lines, log: { warn: (...parts: unknown[]) => void lines.push(parts.join(" ")) } };
  };

  it("is done when the host answered a path", async () => {
    const { h, calls } = host({ ok: true, value: "/data/wallpaper/desktop_1.jpg" });
    expect(await setDesktopWallpaper("p", h, env().e)).toEqual({ ok: true });
    expect(calls).toEqual([["set_desktop_wallpaper_b64", 20_000]]);
  });

  it("says why not: the host's reason, the preparation's, or that there is no host", async () => {
    const { lines, log } = quiet();
    const cases: [Answer, Parameters<typeof env>[0], string][] = [
      [{ ok: false, error: "系统拒绝了壁纸设置" }, {}, "系统拒绝了壁纸设置"],
      [{ ok: false, error: "写入失败：没有权限写入，文件夹可能是只读的" }, {}, "写入失败：没有权限写入，文件夹可能是只读的"],
      [{ ok: true, value: "" }, {}, "系统没有换上这张图"],
      [{ ok: true, value: "x" }, { noContext: true }, "这个窗口画不了图"],
      [{ ok: true, value: "x" }, { dataUrl: `data:image/jpeg;base64,${"A".repeat(19_999)}` }, "这张图解码出来是空的"],
    ];
    for (const [answer, over, reason] of cases) {
      expect(await setDesktopWallpaper("p", host(answer).h, env(over).e, log)).toEqual({ ok: false, reason });
    }
    expect(lines.slice(-2)).toEqual(["[wallpaper] canvas 不可用", "[wallpaper] 这张图解码出来是空的"]);
    const absent = host({ ok: true, value: "x" }, false);
    expect(await setDesktopWallpaper("p", absent.h, env().e)).toMatchObject({ ok: false });
    expect(absent.calls).toEqual([]);
  });

  it("says a picture another site will not let us copy in Chinese", () => {
    expect(preparationReason("Failed to execute 'toDataURL' on 'HTMLCanvasElement': Tainted canvases may not be exported.")).toBe("这张图所在的网站不让转存");
    expect(preparationReason("图片加载失败")).toBe("图片加载失败");
  });
});
