// Whether the Apple helper answers available: the calendar section shows only then. The Apple area
// registers its status hook; until it does, the section is not offered.
let useAvailable: () => boolean = () => false;

export function registerAppleAvailability(hook: () => boolean): void {
  useAvailable = hook;
}

export function useAppleAvailable(): boolean {
  return useAvailable();
}
