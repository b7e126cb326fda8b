// The motion presets every screen uses.
import { useAnimationControls, useReducedMotion, type Transition } from "framer-motion";
import { useCallback } from "react";

export const easeCurve = [0.2, 0.8, 0.2, 1] as const;

export const motionEnter: Transition = { duration: 0.2, ease: easeCurve };
export const motionExit: Transition = { duration: 0.14, ease: easeCurve };
export const motionLayout: Transition = { duration: 0.2, ease: easeCurve };
export const springSnappy: Transition = { type: "spring", stiffness: 420, damping: 34, mass: 0.8 };
export const springSoft: Transition = { type: "spring", stiffness: 220, damping: 28 };

export function staggerIn(index: number) {
  return {
    initial: { opacity: 0, y: 6 },
    animate: { opacity: 1, y: 0 },
    transition: { ...motionEnter, delay: 0.025 * Math.min(index, 8) },
  };
}

export const riseIn = {
  initial: { opacity: 0, y: 8 },
  animate: { opacity: 1, y: 0 },
  exit: { opacity: 0, transition: motionExit },
};

export const shakeKeyframes = [0, -6, 6, -4, 4, 0];

/** A rejected form shakes sideways; nothing under reduced motion. Returns the controls and the trigger. */
export function useShake() {
  const controls = useAnimationControls();
  const reduced = useReducedMotion();
  const shake = useCallback(() => {
    if (reduced) return;
    void controls.start({ x: shakeKeyframes, transition: { duration: 0.28, ease: "easeInOut" } });
  }, [controls, reduced]);
  return { controls, shake };
}
