// A team space's look: its name, currency, colour, icon and logo.
import { Check } from "lucide-react";
import { spaceIcons } from "../../core/spaces/icons.ts";
import { useRef, useState } from "react";
import type { Workspace } from "../../core/hub/records.ts";
import { Button, Field, TextInput, useShake } from "../../core/kit/index.ts";
import { removeSpaceLogo, saveSpaceChanges, uploadSpaceLogo } from "../../core/spaces/actions.ts";
import { memberPalette, nameInitials, workspaceColor } from "../../core/spaces/model.ts";
import { showToast } from "../../core/toast/store.ts";
import { currencyError, currencyInput, isSingleGrapheme, spaceIconNames } from "../people/rules.ts";

const iconGlyphs = spaceIcons;

export function LookSection({ workspace }: { workspace: Workspace }) {
  const [name, setName] = useState(workspace.name);
  const [nameError, setNameError] = useState<string | null>(null);
  const [currency, setCurrency] = useState(workspace.currency ?? "GBP");
  const [currencyProblem, setCurrencyProblem] = useState<string | null>(null);
  const [emoji, setEmoji] = useState(workspace.icon && !spaceIconNames.includes(workspace.icon as never) ? workspace.icon : "");
  const nameShake = useShake();
  const currencyShake = useShake();
  const file = useRef<HTMLInputElement>(null);
  const savedCurrency = workspace.currency ?? "GBP";

  const saveName = async () => {
    const wanted = name.trim();
    if (wanted === "") {
      setNameError("A team needs a name.");
      nameShake.shake();
      return;
    }
    if (await saveSpaceChanges(workspace, { name: wanted })) showToast("success", "Team renamed.");
    else setName(workspace.name);
  };
  const saveCurrency = async () => {
    const problem = currencyError(currency);
    if (problem) {
      setCurrencyProblem(problem);
      currencyShake.shake();
      return;
    }
    if (await saveSpaceChanges(workspace, { currency })) showToast("success", `Money on ${workspace.name}’s boards is in ${currency} now.`);
    else setCurrency(savedCurrency);
  };
  const saveEmoji = () => {
    const text = emoji.trim();
    if (text === "" || text === workspace.icon) return;
    if (!isSingleGrapheme(text)) {
      showToast("error", "Type a single emoji.");
      return;
    }
    void saveSpaceChanges(workspace, { icon: text });
  };
  const colour = workspaceColor(workspace);
  const Glyph = workspace.icon ? iconGlyphs[workspace.icon as keyof typeof iconGlyphs] : undefined;

  return (
    <div className="flex flex-col gap-6" data-testid="space-look">
      <Field label="Team name" error={nameError} shake={nameShake.controls}>
        <div className="flex gap-2">
          <TextInput
            value={name}
            maxLength={80}
            onChange={(e) => {
              setName(e.target.value);
              setNameError(null);
            }}
          />
          {name.trim() !== workspace.name && (
            <Button variant="primary" onClick={() => void saveName()}>
              Save
            </Button>
          )}
        </div>
      </Field>
      <Field
        label="Currency"
        hint="Quotes, rates and receipts on this space’s boards are in this. A board linked to a client uses the client’s instead."
        error={currencyProblem}
        shake={currencyShake.controls}
      >
        <div className="flex gap-2">
          <TextInput
            className="w-24 font-mono"
            value={currency}
            maxLength={3}
            onChange={(e) => {
              setCurrency(currencyInput(e.target.value));
              setCurrencyProblem(null);
            }}
          />
          {currency !== savedCurrency && (
            <Button variant="primary" onClick={() => void saveCurrency()}>
              Save
            </Button>
          )}
        </div>
      </Field>
      {"colour" in workspace && (
        <>
          <section className="flex flex-col gap-2">
            <h3 className="text-[13px] font-medium text-fg">Colour</h3>
            <div className="flex flex-wrap items-center gap-1.5">
              {memberPalette.map((c) => (
                <button
                  key={c}
                  type="button"
                  className="flex h-6 w-6 items-center justify-center rounded-full"
                  style={{ background: c }}
                  aria-label={workspace.colour === c ? "Current colour" : c}
                  title={workspace.colour === c ? "Current colour" : c}
                  onClick={() => void saveSpaceChanges(workspace, { colour: c })}
                >
                  {workspace.colour === c && <Check size={12} className="text-white" />}
                </button>
              ))}
              <Button size="sm" variant="ghost" title="Go back to the default colour" onClick={() => void saveSpaceChanges(workspace, { colour: null })}>
                Default
              </Button>
            </div>
            <p className="text-[12px] text-fg-3">Everyone in the team sees this colour down the side of the app while they are in this space.</p>
          </section>
          <section className="flex flex-col gap-2">
            <h3 className="text-[13px] font-medium text-fg">Icon</h3>
            <div className="flex items-center gap-3">
              {/* Drawn as the sidebar draws it: an icon on its colour's tint, else the initials on the colour. */}
              <span
                data-testid="space-look-badge"
                className={`flex h-9 w-9 shrink-0 items-center justify-center rounded-[10px] ${workspace.icon ? "text-[18px]" : "text-[13px] font-semibold text-[#0E0E12]"}`}
                style={workspace.icon ? { background: `color-mix(in srgb, ${colour} 22%, transparent)`, color: colour } : { background: colour }}
              >
                {Glyph ? <Glyph size={18} /> : workspace.icon ? workspace.icon : nameInitials(workspace.name)}
              </span>
              <p className="text-[12px] text-fg-3">
                How the space shows at the top of the sidebar, in its colour.{workspace.logo_url ? " The logo stands in for it while there is one." : ""}
              </p>
            </div>
            <div className="flex flex-wrap gap-1">
              {spaceIconNames.map((n) => {
                const Icon = iconGlyphs[n];
                const current = workspace.icon === n;
                return (
                  <button
                    key={n}
                    type="button"
                    aria-label={n}
                    aria-pressed={current}
                    className={`rounded-md p-1.5 ${current ? "bg-track text-fg" : "text-fg-2 hover:bg-track"}`}
                    onClick={() => void saveSpaceChanges(workspace, { icon: current ? null : n })}
                  >
                    <Icon size={15} />
                  </button>
                );
              })}
            </div>
            <div className="flex items-center gap-2">
              <TextInput
                aria-label="Emoji for the space"
                placeholder="Or an emoji"
                className="w-32"
                value={emoji}
                onChange={(e) => setEmoji(e.target.value)}
                onBlur={saveEmoji}
                onKeyDown={(e) => e.key === "Enter" && saveEmoji()}
              />
              {workspace.icon && (
                <Button
                  size="sm"
                  variant="ghost"
                  onClick={() => {
                    setEmoji("");
                    void saveSpaceChanges(workspace, { icon: null });
                  }}
                >
                  Use initials
                </Button>
              )}
            </div>
          </section>
          <section className="flex flex-col gap-2">
            <h3 className="text-[13px] font-medium text-fg">Logo</h3>
            <div className="flex items-center gap-3">
              {workspace.logo_url ? (
                <img src={workspace.logo_url} alt="" className="h-10 w-10 rounded-[10px] object-cover" />
              ) : (
                <span className="text-[12px] text-fg-3">No logo</span>
              )}
              <input
                ref={file}
                type="file"
                accept="image/png,image/jpeg,image/webp"
                className="hidden"
                onChange={(e) => {
                  const picked = e.target.files?.[0];
                  e.target.value = "";
                  if (picked) void uploadSpaceLogo(workspace, picked).then((ok) => ok && showToast("success", "Logo updated."));
                }}
              />
              <Button size="sm" onClick={() => file.current?.click()}>
                Upload logo
              </Button>
              {workspace.logo_url && (
                <Button size="sm" variant="ghost" onClick={() => void removeSpaceLogo(workspace).then((ok) => ok && showToast("info", "Logo removed."))}>
                  Remove
                </Button>
              )}
            </div>
            <p className="text-[12px] text-fg-3">PNG, JPG or WebP, up to 512 KB. It shows at the top of the sidebar for everyone in this space.</p>
          </section>
        </>
      )}
    </div>
  );
}
