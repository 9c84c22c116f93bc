/**
 * Service addresses. The host writes them as JSON into the page's data block
 * `<script type="application/json" id="hm-config">` when it serves the page (a page of another
 * origin cannot read them there); in browser mode the block is empty and the defaults below apply.
 */

export interface HostConfig {
  serviceBase: string;
  weatherBase: string;
  geocodeBase: string;
  photoBase: string;
}

export const DEFAULT_CONFIG: Readonly<HostConfig> = Object.freeze({
  serviceBase: "",
  weatherBase: "https://api.open-meteo.com",
  geocodeBase: "https://geocoding-api.open-meteo.com",
  photoBase: "https://picsum.photos",
});

/** The JSON text of the page's data block, parsed; undefined when it is missing, empty or not JSON. */
export function configFromPage(doc: { getElementById(id: string): { textContent: string | null } | null } | undefined =
  typeof document === "undefined" ? undefined : document): unknown {
  const text = doc?.getElementById("hm-config")?.textContent?.trim();
  if (!text) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

let fromPage: { value: unknown } | undefined;

export function hostConfig(source: unknown = (fromPage ??= { value: configFromPage() }).value): HostConfig {
  const given = source && typeof source === "object" ? (source as Partial<Record<keyof HostConfig, unknown>>) : {};
  const pick = (k: keyof HostConfig) => (typeof given[k] === "string" && given[k] !== "" ? (given[k] as string) : DEFAULT_CONFIG[k]);
  return { serviceBase: pick("serviceBase"), weatherBase: pick("weatherBase"), geocodeBase: pick("geocodeBase"), photoBase: pick("photoBase") };
}
