import { act, render, screen, waitFor } from "@testing-library/react";
import { afterEach, vi } from "vitest";
import App from "./App";

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const answer = (status: number, body: unknown) =>
  Promise.resolve(new Response(JSON.stringify(body), { status }));

test("shows the loading text until the kiosk status arrives", async () => {
  const fetchMock = vi.spyOn(globalThis, "fetch").mockReturnValue(
    answer(200, { configured: true, hasManifest: true, needsRegistration: false }),
  );
  render(<App />);
  expect(screen.getByRole("status").textContent).toBe("Loading…");
  await waitFor(() => expect(screen.getByRole("status").textContent).toBe("Ready"));
  expect(fetchMock).toHaveBeenCalledWith("/api/status", expect.anything());
});

test("keeps loading and asks again while the back-end has no answer", async () => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  const fetchMock = vi
    .spyOn(globalThis, "fetch")
    .mockReturnValueOnce(answer(404, "404 page not found"))
    .mockReturnValue(answer(200, { configured: false, hasManifest: false, needsRegistration: true }));
  render(<App />);
  await waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(1));
  expect(screen.getByRole("status").textContent).toBe("Loading…");
  await act(() => vi.advanceTimersByTimeAsync(5000));
  await waitFor(() =>
    expect(screen.getByRole("status").textContent).toBe("This kiosk is not registered yet."),
  );
});
