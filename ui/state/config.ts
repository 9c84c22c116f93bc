/**
 * Service addresses. The host injects them as `window.__HM_CONFIG__` through /hm-config.js;
 * in browser mode that script is missing and the defaults below apply.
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

export function hostConfig(source: unknown = (globalThis as { __HM_CONFIG__?: unknown }).__HM_CONFIG__): HostConfig {
  const given = source && typeof source === "object" ? (source as Partial<Record<keyof HostConfig, unknown>>) : {};
  const pick = (k: keyof HostConfig) => (typeof given[k] === "string" && given[k] !== "" ? (given[k] as string) : DEFAULT_CONFIG[k]);
  return { serviceBase: pick("serviceBase"), weatherBase: pick("weatherBase"), geocodeBase: pick("geocodeBase"), photoBase: pick("photoBase") };
}
