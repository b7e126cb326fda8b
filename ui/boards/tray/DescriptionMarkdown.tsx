// A description's Markdown: raw HTML skipped, links opened in the browser, images only from the hub
// unless the reader asks (MarkdownImage), checklist boxes ticked on their own source line. Loaded apart
// from the page's first script: the Markdown reader is large.
import { Children, isValidElement, type ReactNode } from "react";
import ReactMarkdown, { type Components } from "react-markdown";
import remarkGfm from "remark-gfm";
import { openExternal } from "../../core/bridge/index.ts";
import { MarkdownImage } from "../../core/content/index.ts";
import { safeLink } from "../model/index.ts";

function markdownComponents(onTick: ((line: number, checked: boolean) => void) | null): Components {
  return {
    a: ({ href, children }) => {
      const target = safeLink(href);
      return (
        <a
          href={target ?? undefined}
          className="text-focus underline underline-offset-2"
          onClick={(e) => {
            // The window's own link handler may have opened it already (and said so by preventing
            // the default): a second open would show the page twice.
            if (e.nativeEvent.defaultPrevented) return;
            e.preventDefault();
            if (target) void openExternal(target).catch(() => undefined);
          }}
        >
          {children}
        </a>
      );
    },
    img: ({ src, alt }) => <MarkdownImage src={typeof src === "string" ? src : null} alt={alt} />,
    input: () => null,
    li: ({ node, children, className }) => {
      const box = node?.children.find((c) => c.type === "element" && c.tagName === "input");
      if (!box || box.type !== "element") return <li className={className}>{children}</li>;
      const checked = !!box.properties?.checked;
      const line = node?.position?.start.line ?? 0;
      const rest: ReactNode[] = Children.toArray(children).filter((c) => !(isValidElement(c) && c.type === "input"));
      return (
        <li className="flex list-none items-start gap-2">
          <input
            type="checkbox"
            checked={checked}
            disabled={!onTick}
            onChange={(e) => onTick?.(line, e.target.checked)}
            className="mt-1"
            aria-label={typeof rest[0] === "string" ? rest[0].trim() : undefined}
          />
          <span>{rest}</span>
        </li>
      );
    },
  };
}

export default function DescriptionMarkdown({ text, onTick }: { text: string; onTick: ((line: number, checked: boolean) => void) | null }) {
  return (
    <ReactMarkdown remarkPlugins={[remarkGfm]} skipHtml components={markdownComponents(onTick)}>
      {text}
    </ReactMarkdown>
  );
}
