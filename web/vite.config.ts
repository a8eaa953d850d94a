import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The CMake build passes --outDir build/client; the server compiles that tree
// into its executable.
export default defineConfig({
  plugins: [react()],
  build: { emptyOutDir: true },
  server: {
    proxy: {
      "/api": "http://localhost:8080",
      "/images": "http://localhost:8080",
      "/resources": "http://localhost:8080",
    },
  },
  test: { environment: "jsdom", globals: true },
});
