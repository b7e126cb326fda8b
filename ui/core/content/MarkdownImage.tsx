// An image named in Markdown that teammates or providers wrote. One of the hub's own files shows at
// once; any other web address shows only when the reader asks for it, one image per click, and is
// then fetched by the page as a picture of its own (the page's image policy lets nothing else in).
import { useEffect, useState, type MouseEvent } from "react";
import { openExternal } from "../bridge/index.ts";
import { askedImageMaxBytes, markdownImageSource } from "../model/images.ts";
import { useAuthStore } from "../stores/index.ts";
import { imageTexts as T } from "./texts.ts";

const imageClass = "my-1 max-h-80 max-w-full rounded-md";

export function MarkdownImage({ src, alt }: { src?: string | null; alt?: string | null }) {
  const hubUrl = useAuthStore((s) => s.hubUrl);
  const source = markdownImageSource(src, hubUrl);
  if (source.kind === "hub") return <img src={source.url} alt={alt ?? ""} loading="lazy" className={imageClass} />;
  if (source.kind === "none") return alt ? <span className="text-fg-3">{alt}</span> : null;
  return <AskedImage url={source.url} host={source.host} alt={alt ?? ""} />;
}

type Step = { at: "asking" } | { at: "loading" } | { at: "shown"; picture: string } | { at: "failed" };

/** Fetches the picture without cookies or a referrer; answers a blob: address, or throws. */
async function fetchPicture(url: string): Promise<string> {
  const answer = await fetch(url, { credentials: "omit", referrerPolicy: "no-referrer", cache: "no-store" });
  if (!answer.ok) throw new Error(`answered ${answer.status}`);
  if (!(answer.headers.get("content-type") ?? "").toLowerCase().startsWith("image/")) throw new Error("not an image");
  if (Number(answer.headers.get("content-length") ?? 0) > askedImageMaxBytes) throw new Error("too large");
  const blob = await answer.blob();
  if (blob.size > askedImageMaxBytes) throw new Error("too large");
  return URL.createObjectURL(blob);
}

function AskedImage({ url, host, alt }: { url: string; host: string; alt: string }) {
  const [step, setStep] = useState<Step>({ at: "asking" });
  const picture = step.at === "shown" ? step.picture : null;
  useEffect(() => (picture ? () => URL.revokeObjectURL(picture) : undefined), [picture]);

  // Inside a link the press is the image's, not the link's.
  const hold = (e: MouseEvent) => {
    e.preventDefault();
    e.stopPropagation();
  };
  const show = (e: MouseEvent) => {
    hold(e);
    setStep({ at: "loading" });
    fetchPicture(url).then(
      (shown) => setStep({ at: "shown", picture: shown }),
      () => setStep({ at: "failed" }),
    );
  };

  if (step.at === "shown") return <img src={step.picture} alt={alt} className={imageClass} />;
  if (step.at === "failed")
    return (
      <span className="inline-flex flex-wrap items-center gap-2 text-[12.5px] text-fg-3" data-testid="asked-image">
        {T.failed(host)}
        <button
          type="button"
          className="text-focus underline underline-offset-2"
          onClick={(e) => {
            hold(e);
            void openExternal(url).catch(() => undefined);
          }}
        >
          {T.openInBrowser}
        </button>
      </span>
    );
  return (
    <button
      type="button"
      data-testid="asked-image"
      disabled={step.at === "loading"}
      onClick={show}
      className="my-1 inline-flex max-w-full items-center rounded-md border border-dashed border-line px-2 py-1 text-left text-[12.5px] text-fg-2 hover:text-fg disabled:opacity-60"
    >
      {step.at === "loading" ? T.loading(host) : alt ? T.showNamed(alt, host) : T.show(host)}
    </button>
  );
}
