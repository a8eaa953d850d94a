// The kiosk back-end's JSON API, as the screens use it.

export interface KioskStatus {
  configured: boolean;
  hasManifest: boolean;
  needsRegistration: boolean;
  kioskType?: string;
  kioskNumber?: number;
}

export class ApiError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

export async function getJSON<T>(path: string): Promise<T> {
  const res = await fetch(path, { headers: { Accept: "application/json" } });
  if (!res.ok) {
    throw new ApiError(res.status, `${path} answered ${res.status}`);
  }
  return (await res.json()) as T;
}

export const getKioskStatus = () => getJSON<KioskStatus>("/api/status");
