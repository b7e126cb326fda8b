import { motion } from "framer-motion";
import type { ReactNode } from "react";
import { classNames } from "./classNames.ts";
import { staggerIn } from "./motion.ts";

export function EmptyState({
  icon,
  title,
  body,
  action,
  className,
}: {
  icon?: ReactNode;
  title: ReactNode;
  body?: ReactNode;
  action?: ReactNode;
  className?: string;
}) {
  return (
    <div className={classNames("flex flex-col items-center justify-center gap-2 p-8 text-center", className)}>
      {icon && (
        <motion.div {...staggerIn(0)} className="text-fg-3">
          {icon}
        </motion.div>
      )}
      <motion.p {...staggerIn(1)} className="text-[14px] font-medium text-fg">
        {title}
      </motion.p>
      {body && (
        <motion.p {...staggerIn(2)} className="max-w-sm text-[12.5px] text-fg-2">
          {body}
        </motion.p>
      )}
      {action && (
        <motion.div {...staggerIn(3)} className="mt-2">
          {action}
        </motion.div>
      )}
    </div>
  );
}
