// The UI kit every screen builds from.
export { classNames } from "./classNames.ts";
export * from "./motion.ts";
export { Button, type ButtonProps, type ButtonVariant, type ButtonSize } from "./Button.tsx";
export { IconButton } from "./IconButton.tsx";
export { Chip } from "./Chip.tsx";
export { Segmented, type SegmentedOption } from "./Segmented.tsx";
export { Switch } from "./Switch.tsx";
export { Dialog, type DialogProps } from "./Dialog.tsx";
export { Field, FieldError, TextInput, dangerBorder, useFieldContext } from "./Field.tsx";
export { Spinner } from "./Spinner.tsx";
export { EmptyState } from "./EmptyState.tsx";
export { Surface, SectionLabel, ColorDot, LabelPill } from "./Surface.tsx";
export { Tips, tipDelayMs } from "./Tips.tsx";
export { ProviderIcon, type ProviderIconProps } from "./ProviderIcon.tsx";
export { textNow, useSettled } from "./typed.ts";
export { useDismiss, type DismissReason } from "./useDismiss.ts";
export { namesControl, overlaps, placeTip, placeToastStack, toastHome, type Rect, type Size } from "./model/placement.ts";
