/** The desktop pet window. It keeps no store: every drawing reads the settings afresh. */

import { useThemeAttribute } from "../components/useTheme";
import type { Settings } from "../state/document";

export function PetView({ readSettings }: { readSettings: () => Settings }) {
  const settings = readSettings();
  useThemeAttribute(settings.theme);
  return <div className="desk-frame" data-testid="pet" data-pet-color={settings.petColor} />;
}
