/**
 * Choosing the weather city: the place search and the preset cities. The settings view puts it
 * into its "天气城市" section and stores the choice with `updateSettings`.
 */

import { useEffect, useRef, useState } from "react";
import { useAppState, useStore } from "../../components/useStore";
import { liveGeocode, placeLabel, PRESET_CITIES, SEARCH_TEXTS, searchPlaces, switchedTo, type Geocode } from "./citySearch";
import type { FoundPlace, Place } from "./weatherApi";
import "./weather.css";

export interface CityPickerProps {
  cityName: string;
  onChoose: (place: Place) => void;
  geocode?: Geocode;
}

export function CityPicker({ cityName, onChoose, geocode }: CityPickerProps) {
  const [text, setText] = useState("");
  const [busy, setBusy] = useState(false);
  const [found, setFound] = useState<FoundPlace[]>([]);
  const [message, setMessage] = useState("");
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const search = async () => {
    if (busy || !text.trim()) return;
    setBusy(true);
    const outcome = await searchPlaces(text, geocode ?? liveGeocode());
    if (!alive.current) return;
    setBusy(false);
    setFound(outcome.kind === "found" ? outcome.places : []);
    setMessage(outcome.kind === "none" ? SEARCH_TEXTS.none : outcome.kind === "failed" ? SEARCH_TEXTS.failed : "");
  };

  const choose = (p: Place) => {
    onChoose({ name: p.name, lat: p.lat, lon: p.lon });
    setFound([]);
    setText("");
    setMessage(switchedTo(p.name));
  };

  return (
    <div className="wx-picker" data-testid="weather.cityPicker">
      <div className="wx-search">
        <input
          type="text"
          value={text}
          placeholder={SEARCH_TEXTS.placeholder}
          aria-label="城市"
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.nativeEvent.isComposing) void search();
          }}
          data-testid="weather.cityInput"
        />
        <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void search()} data-testid="weather.citySearch">
          {busy ? SEARCH_TEXTS.busy : SEARCH_TEXTS.button}
        </button>
      </div>
      {found.length > 0 && (
        <div className="wx-found" data-testid="weather.cityResults">
          {found.map((p, i) => (
            <button type="button" key={`${i}-${p.lat},${p.lon}`} className="btn btn-ghost" onClick={() => choose(p)}>{placeLabel(p)}</button>
          ))}
        </div>
      )}
      {message && <div className="muted wx-picker-msg" role="status" data-testid="weather.cityMessage">{message}</div>}
      <div className="wx-presets" data-testid="weather.cityPresets">
        {PRESET_CITIES.map((p) => (
          <button type="button" key={p.name} className={p.name === cityName ? "btn btn-mint wx-preset-on" : "btn btn-ghost"} aria-pressed={p.name === cityName} onClick={() => choose(p)}>
            {p.name}
          </button>
        ))}
      </div>
    </div>
  );
}

/** The whole "天气城市" section body: the current city, the picker and the privacy footnote. */
export function WeatherCitySection({ geocode }: { geocode?: Geocode }) {
  const store = useStore();
  const { cityName } = useAppState().settings;
  return (
    <div className="wx-city-section" data-testid="settings.weatherCity">
      <div className="wx-city-section-head">
        <strong>天气城市</strong>
        <span className="muted" data-testid="settings.weatherCity.current">当前 · {cityName}</span>
      </div>
      <CityPicker
        cityName={cityName}
        onChoose={(p) => store.ops.updateSettings({ cityName: p.name, cityLat: p.lat, cityLon: p.lon })}
        geocode={geocode}
      />
      <p className="muted wx-footnote">{SEARCH_TEXTS.footnote}</p>
    </div>
  );
}
