// A switch with its words beside it.
import { Switch, type SwitchProps } from "../../core/kit/Switch.tsx";

export function SwitchRow(props: SwitchProps) {
  return (
    <div className="flex items-center gap-2">
      <Switch {...props} />
      <span className="text-[12.5px] text-fg" onClick={() => !props.disabled && props.onChange(!props.checked)}>
        {props.label}
      </span>
    </div>
  );
}
