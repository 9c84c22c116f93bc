/** A view's own weather source, loading whenever the view appears or its city changes. */

import { useEffect, useState, useSyncExternalStore } from "react";
import { liveWeatherDeps, WeatherSource, type WeatherSnapshot, type WeatherSourceDeps } from "./weatherSource";

export interface WeatherCity {
  cityName: string;
  cityLat: number;
  cityLon: number;
}

export function useWeather(place: WeatherCity, deps?: WeatherSourceDeps): WeatherSnapshot & { refresh: () => void } {
  const [source] = useState(() => new WeatherSource(deps ?? liveWeatherDeps()));
  const snap = useSyncExternalStore(source.subscribe, source.getSnapshot, source.getSnapshot);
  useEffect(() => {
    source.attach();
    return () => source.detach();
  }, [source]);
  const { cityName: city, cityLat: lat, cityLon: lon } = place;
  useEffect(() => {
    void source.show({ city, lat, lon });
  }, [source, city, lat, lon]);
  return { ...snap, refresh: () => void source.refresh() };
}
