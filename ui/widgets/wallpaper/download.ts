/** Browser-side ways of handing a picture to the user. */

/** Starts a download of `url` under `name` through a temporary link. */
export function offerDownload(url: string, name: string, doc: Document = document): void {
  const a = doc.createElement("a");
  a.href = url;
  a.download = name;
  a.style.display = "none";
  doc.body.appendChild(a);
  a.click();
  a.remove();
}

/** Opens `url` in a new tab. */
export function openInNewTab(url: string, win: Window = window): void {
  win.open(url, "_blank", "noopener");
}
