import { useEffect, useState } from "react";
import { getKioskStatus, KioskStatus } from "./shared/api";

// How long to wait before asking again while the back-end is not ready.
export const RETRY_MS = 5000;

// Start screen: asks the back-end what this kiosk is and keeps a loading text
// up until it answers.
export default function App() {
  const [status, setStatus] = useState<KioskStatus | null>(null);

  useEffect(() => {
    let cancelled = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const ask = () => {
      getKioskStatus()
        .then((s) => !cancelled && setStatus(s))
        .catch(() => {
          if (!cancelled) timer = setTimeout(ask, RETRY_MS);
        });
    };
    ask();
    return () => {
      cancelled = true;
      clearTimeout(timer);
    };
  }, []);

  if (!status) {
    return (
      <main className="start">
        <h1>Zuno Kiosk</h1>
        <p role="status">Loading…</p>
      </main>
    );
  }
  return (
    <main className="start">
      <h1>Zuno Kiosk</h1>
      <p role="status">{status.needsRegistration ? "This kiosk is not registered yet." : "Ready"}</p>
    </main>
  );
}
