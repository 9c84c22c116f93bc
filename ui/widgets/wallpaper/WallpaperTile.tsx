/** One picture of the gallery: click to select it. */

export function WallpaperTile(p: {
  testId: string;
  url: string;
  name: string;
  tip?: string;
  alt?: string;
  selected: boolean;
  inUse: boolean;
  onSelect: () => void;
}) {
  return (
    <button
      type="button"
      className={p.selected ? "wp-tile selected" : "wp-tile"}
      aria-pressed={p.selected}
      onClick={p.onSelect}
      data-testid={p.testId}
    >
      <img src={p.url} alt={p.alt ?? p.name} loading="lazy" draggable={false} />
      <span className="wp-tile-label">
        <strong>{p.name}</strong>
        {p.tip && <span className="wp-tile-tip">{p.tip}</span>}
      </span>
      {p.inUse && <span className="wp-chip wp-in-use">使用中</span>}
    </button>
  );
}
