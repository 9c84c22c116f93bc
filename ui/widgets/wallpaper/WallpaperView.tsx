/** The wallpaper gallery (sidebar "壁纸"): built-in pictures, an online photo, three ways to use one. */

import { useEffect, useRef, useState } from "react";
import { Icon } from "../../components/icons";
import { SectionTools } from "../../components/SectionTools";
import { useAppState, useStore } from "../../components/useStore";
import { hostConfig } from "../../state/config";
import { downloadUrl, host } from "../../state/host";
import { downloadPicture, makeDesktopWallpaper, type GalleryDeps } from "./galleryActions";
import { BUILTIN_WALLPAPERS, type WallpaperGroup } from "./pictures";
import { setDesktopWallpaper } from "./preparePicture";
import { isOnlineAddress, MESSAGES, onlinePhotoAddress, previewCaption, previewPicture, resolveWallpaper } from "./wallpaperRules";
import { WallpaperTile } from "./WallpaperTile";
import "./wallpaper.css";

function loadImage(url: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve();
    img.onerror = () => reject(new Error("load"));
    img.src = url;
  });
}

export function WallpaperView() {
  const store = useStore();
  const current = useAppState().settings.wallpaper;
  // A stored value that names no picture (an id this version does not ship) selects nothing.
  const [selection, setSelection] = useState<string | null>(() => (resolveWallpaper(current) ? current : null));
  const [online, setOnline] = useState<string | null>(isOnlineAddress(current) ? current : null);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState("");
  const alive = useRef(true);
  useEffect(() => () => void (alive.current = false), []);
  const say = (text: string) => alive.current && setMessage(text);

  const h = host();
  const deps: GalleryDeps = {
    hostPresent: h.present,
    now: Date.now,
    download: (url, name) => downloadUrl(url, name),
    openOnline: async (url) => {
      // The desktop program has no tabs: the system's browser opens the photo there.
      if (!(h.mode === "desktop" && (await h.openDefault(url)))) window.open(url, "_blank", "noopener");
    },
    setDesktop: (url) => setDesktopWallpaper(url, h),
  };

  const fetchOnline = async () => {
    setBusy(true);
    setMessage("");
    const url = onlinePhotoAddress(hostConfig().photoBase, Date.now());
    try {
      await loadImage(url);
      if (!alive.current) return;
      setOnline(url);
      setSelection(url);
      say(MESSAGES.fetched);
    } catch {
      say(MESSAGES.offline);
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  const picture = { url: previewPicture(selection, current), online: isOnlineAddress(selection) };
  const tiles = (group: WallpaperGroup) =>
    BUILTIN_WALLPAPERS.filter((w) => w.group === group).map((w) => (
      <WallpaperTile key={w.id} testId={`wallpaper.tile.${w.id}`} url={w.url} name={w.name} tip={w.tip}
        selected={selection === w.id} inUse={current === w.id} onSelect={() => setSelection(w.id)} />
    ));

  return (
    <div className="section-body wp-view" data-testid="wallpaper">
      <SectionTools>
        <button type="button" className="btn btn-ghost" disabled={busy} onClick={fetchOnline} data-testid="wallpaper.fetch">
          <Icon name="refresh" />{busy ? "取图…" : "联网换一张"}
        </button>
      </SectionTools>
      {message && <div className="wp-message" role="status" data-testid="wallpaper.message">{message}</div>}
      <div className="wp-columns">
        <div className="wp-groups">
          <section className="card">
            <h3>打工人壁纸</h3>
            <p className="muted">嘴替、发财、准时下班…一天换一张</p>
            <div className="wp-grid">{tiles("打工人")}</div>
          </section>
          <section className="card">
            <h3>风景 · 留白</h3>
            <p className="muted">图标多的时候用这两张，右边是空的</p>
            <div className="wp-grid">
              {tiles("风景")}
              {online && (
                <WallpaperTile testId="wallpaper.tile.online" url={online} name="联网随机" alt="联网壁纸"
                  selected={selection === online} inUse={current === online} onSelect={() => setSelection(online)} />
              )}
            </div>
          </section>
        </div>
        <aside className="card wp-side" data-testid="wallpaper.preview">
          <img className="wp-preview" src={picture.url} alt="预览" />
          <div className="wp-caption">
            <strong>{previewCaption(selection)}</strong>
            {selection !== null && selection === current && <span className="wp-chip">已应用</span>}
          </div>
          <div className="wp-actions">
            <button type="button" className="btn btn-primary" disabled={!selection} data-testid="wallpaper.apply"
              onClick={() => {
                store.ops.updateSettings({ wallpaper: selection });
                say(MESSAGES.appliedInApp);
              }}>
              设为软件背景
            </button>
            <button type="button" className="btn btn-ghost" disabled={!selection} data-testid="wallpaper.download"
              onClick={async () => say(await downloadPicture(picture, deps))}>
              下载这张（1920×1080）
            </button>
            <button type="button" className="btn btn-mint" disabled={!selection} data-testid="wallpaper.desktop"
              onClick={() => makeDesktopWallpaper(picture, deps, say)}>
              换成电脑桌面壁纸
            </button>
            {current !== null && (
              <button type="button" className="btn btn-quiet" data-testid="wallpaper.restore"
                onClick={() => {
                  store.ops.updateSettings({ wallpaper: null });
                  setSelection(null);
                  say(MESSAGES.restored);
                }}>
                恢复默认背景
              </button>
            )}
          </div>
          <p className="wp-note">
            「软件背景」只换软件里的背景，立刻生效；「换成电脑桌面壁纸」在桌面版里点一下就直接改系统壁纸，浏览器里跑则只能下载图片，再到系统的壁纸设置里换上。
          </p>
        </aside>
      </div>
    </div>
  );
}
