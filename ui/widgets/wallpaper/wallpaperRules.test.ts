import { describe, expect, it } from "vitest";
import { downloadPicture, makeDesktopWallpaper, type GalleryDeps } from "./galleryActions";
import { BUILTIN_WALLPAPERS } from "./pictures";
import { desktopSize, MESSAGES, onlinePhotoAddress, previewCaption, previewPicture, resolveWallpaper } from "./wallpaperRules";

const url = (id: string) => BUILTIN_WALLPAPERS.find((w) => w.id === id)!.url;
const PHOTO = "https://photos.test/1920/1080?random=1";

describe("the wallpaper setting", () => {
  it("resolves to an online address, a built-in picture or nothing", () => {
    const cases: [string | null, string | null][] = [
      [null, null],
      [PHOTO, PHOTO],
      ["HTTP://photos.test/a.jpg", "HTTP://photos.test/a.jpg"],
      ["moyu", url("moyu")],
      ["chuangbian", url("chuangbian")],
      ["gone-id", null],
      ["ftp://photos.test/a.jpg", null],
      ["", null],
    ];
    for (const [value, picture] of cases) expect(resolveWallpaper(value), String(value)).toBe(picture);
  });

  it("gives every built-in picture its own JPEG", () => {
    expect(new Set(BUILTIN_WALLPAPERS.map((w) => w.url)).size).toBe(8);
    for (const w of BUILTIN_WALLPAPERS) expect(w.url).toMatch(/\.jpg$/);
  });
});

describe("the preview", () => {
  it("shows the selection, else the current setting, else the first picture", () => {
    const cases: [string | null, string | null, string, string][] = [
      [PHOTO, "moyu", PHOTO, "联网随机壁纸"],
      ["facai", "moyu", url("facai"), "发财"],
      [null, "moyu", url("moyu"), "未选择"],
      [null, PHOTO, url("zuiti"), "未选择"],
      [null, null, url("zuiti"), "未选择"],
      ["gone-id", null, url("zuiti"), "未选择"],
    ];
    for (const [selection, current, picture, caption] of cases) {
      expect(previewPicture(selection, current), `${selection} / ${current}`).toBe(picture);
      expect(previewCaption(selection)).toBe(caption);
    }
  });
});

describe("pictures for the desktop", () => {
  it("are at most 2560 wide, never enlarged, in their own aspect", () => {
    const cases: [number, number, number, number][] = [
      [4000, 3000, 2560, 1920],
      [1280, 720, 1280, 720],
      [2560, 1440, 2560, 1440],
      [5120, 1, 2560, 1],
      [6000, 4000, 2560, 1707],
    ];
    for (const [w, h, tw, th] of cases) expect(desktopSize(w, h)).toEqual({ width: tw, height: th });
  });

  it("come from the photo service with a new address every time", () => {
    expect(onlinePhotoAddress("https://picsum.photos/", 1700000000000)).toBe("https://picsum.photos/1920/1080?random=1700000000000");
    expect(onlinePhotoAddress("http://127.0.0.1:9", 5)).toBe("http://127.0.0.1:9/1920/1080?random=5");
  });
});

describe("the gallery's buttons", () => {
  const deps = (over: Partial<GalleryDeps> = {}) => {
    const seen: string[] = [];
    const d: GalleryDeps = {
      hostPresent: true,
      now: () => 42,
      download: (u, name) => void seen.push(`download ${u} ${name}`),
      openOnline: (u) => void seen.push(`open ${u}`),
      setDesktop: async (u) => (seen.push(`desktop ${u}`), { ok: true }),
      ...over,
    };
    return { d, seen };
  };

  it("download a built-in picture under its name and open an online one", async () => {
    const { d, seen } = deps();
    // Built-in pictures have full addresses of the page's own origin too.
    const moyu = { url: `http://127.0.0.1:5/${url("moyu")}`, online: false };
    expect(await downloadPicture(moyu, d)).toBe(MESSAGES.downloadedBuiltin);
    expect(await downloadPicture({ url: PHOTO, online: true }, d)).toBe(MESSAGES.downloadedOnline);
    expect(seen).toEqual([`download ${moyu.url} 壁纸-42.jpg`, `open ${PHOTO}`]);
    const failing = deps({ download: () => { throw new Error("blocked"); } }).d;
    expect(await downloadPicture(moyu, failing)).toBe(MESSAGES.downloadFailed);
  });

  it("set the desktop through the host, or download without one", async () => {
    const said: string[] = [];
    const { d, seen } = deps();
    const facai = { url: url("facai"), online: false };
    await makeDesktopWallpaper(facai, d, (m) => said.push(m));
    await makeDesktopWallpaper(facai, { ...d, setDesktop: async () => ({ ok: false, reason: "系统拒绝了壁纸设置" }) }, (m) => said.push(m));
    await makeDesktopWallpaper(facai, { ...d, hostPresent: false }, (m) => said.push(m));
    expect(said).toEqual([
      MESSAGES.settingDesktop, MESSAGES.desktopSet,
      MESSAGES.settingDesktop, "换壁纸失败：系统拒绝了壁纸设置。可以先下载这张，再在系统的壁纸设置里换",
      MESSAGES.downloadedForDesktop,
    ]);
    expect(seen).toEqual([`desktop ${url("facai")}`, `download ${url("facai")} 壁纸-42.jpg`]);
  });
});
