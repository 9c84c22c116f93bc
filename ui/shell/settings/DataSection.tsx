/** Export, import and clearing of the whole document, and where it is stored. */

import { useRef } from "react";
import type { ResultLine } from "./settingsActions";
import { SettingsCard } from "./parts";

export interface DataProps {
  line: ResultLine | null;
  /** The data folder the host reported; "" while unknown. */
  location: string;
  onExport: () => void;
  onImport: (file: File) => void;
  onClear: () => void;
  onOpenFolder: () => void;
}

export function DataSection({ line, location, onExport, onImport, onClear, onOpenFolder }: DataProps) {
  const chooser = useRef<HTMLInputElement>(null);
  return (
    <SettingsCard title="数据" id="data">
      <div className="set-actions">
        <button type="button" className="btn btn-primary" onClick={onExport} data-testid="settings.export">导出全部数据</button>
        <button type="button" className="btn btn-ghost" onClick={() => chooser.current?.click()} data-testid="settings.import">导入备份</button>
        <input
          ref={chooser}
          type="file"
          accept=".json,application/json"
          hidden
          data-testid="settings.importFile"
          onChange={(e) => {
            const file = e.target.files?.[0];
            // Emptied at once, so choosing the same file again fires another change.
            e.target.value = "";
            if (file) onImport(file);
          }}
        />
        <button type="button" className="btn btn-pink set-push-right" onClick={onClear} data-testid="settings.clear">清空全部数据</button>
      </div>
      {line && (
        <div className={line.failed ? "set-result failed" : "set-result"} role="status" data-testid="settings.result">
          <div data-testid="settings.resultText">{line.text}</div>
          {line.detail && <div className="set-note" data-testid="settings.resultDetail">{line.detail}</div>}
        </div>
      )}
      <div className="set-box" data-testid="settings.dataBox">
        <strong>数据就在程序旁边，不会丢</strong>
        <p>
          任务、日志、便利签、设置全存在一个文件里：
          <code className="set-path" data-testid="settings.dataLocation">{location || "data \\ hemiao.db"}</code>
        </p>
        <p>换新版本只替换程序文件，data 文件夹不动；每次启动还会自动留一份当天快照（保留 14 天）。</p>
        <p>想备份就把整个 data 文件夹复制一份；想换电脑就连程序和 data 一起拷过去。</p>
        {location && (
          <button type="button" className="btn btn-ghost" onClick={onOpenFolder} data-testid="settings.openFolder">打开数据文件夹</button>
        )}
      </div>
      <p className="set-note">导出的 JSON 就是完整数据库快照，换电脑时导入即可。</p>
    </SettingsCard>
  );
}
