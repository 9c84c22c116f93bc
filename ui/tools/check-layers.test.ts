import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { describe, expect, it } from "vitest";
// @ts-expect-error -- a plain ES module without type declarations
import { checkLayers, importsOf } from "./check-layers.mjs";

describe("layering rule", () => {
  it("holds for the UI as it is", () => {
    expect(checkLayers(resolve(__dirname, ".."))).toEqual([]);
  });

  it("reports state importing a view, a feature importing another feature, and React in state", () => {
    const root = mkdtempSync(join(tmpdir(), "layers-"));
    for (const d of ["state", "work", "companion", "shell"]) mkdirSync(join(root, d));
    writeFileSync(join(root, "state", "a.ts"), 'import { X } from "../shell/X";\nimport React from "react";\n');
    writeFileSync(join(root, "work", "b.ts"), 'export { Y } from "../companion/Y";\nimport "../state/a";\n');
    writeFileSync(join(root, "shell", "c.ts"), 'import { Z } from "../work/b";\n');
    const problems: string[] = checkLayers(root);
    expect(problems).toHaveLength(3);
    expect(problems.join("\n")).toMatch(/state may not import shell/);
    expect(problems.join("\n")).toMatch(/state may not import react/);
    expect(problems.join("\n")).toMatch(/work may not import companion/);
  });

  it("finds static, re-export, side-effect and dynamic imports", () => {
    expect(importsOf('import a from "./a";\nexport * from "./b";\nimport "./c";\nconst d = import("./d");')).toEqual(["./a", "./b", "./c", "./d"]);
  });
});
