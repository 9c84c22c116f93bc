/** The desktop card window, drawn from its read-only store. */

import { useAppState } from "../components/useStore";
import { useThemeAttribute } from "../components/useTheme";

export function CardView() {
  const state = useAppState();
  useThemeAttribute(state.settings.theme);
  return <div className="desk-frame" data-testid="card" style={{ opacity: state.settings.deskCardOpacity }} />;
}
