/** Set at build time from the VERSION file (vite.config.ts). */
declare const __HM_VERSION__: string;
