// A note's HTML as Markdown, rule by rule on small fixtures, notes nested far deeper than any stack,
// and the words of the Notes import.
import { decodeEntities, maxNesting, parseHtml, readNote } from "./model/html.ts";
import { appendMarkdown, noteHtmlToMarkdown, safeHref } from "./model/markdown.ts";
import { notesErrorText, noteTitle, noteWhen } from "./model/errors.ts";

const md = (html: string, omitTitle?: string) => noteHtmlToMarkdown(html, { omitTitle });

describe("entities", () => {
  it.each([
    ["&amp;&lt;&gt;&quot;&apos;", `&<>"'`],
    ["a&nbsp;b&ensp;c&emsp;d&thinsp;e", "a b c d e"],
    ["&ndash;&mdash;&hellip;&lsquo;&rsquo;&ldquo;&rdquo;&laquo;&raquo;", "–—…‘’“”«»"],
    ["&bull;&middot;&copy;&reg;&trade;&deg;&plusmn;&times;&divide;", "•·©®™°±×÷"],
    ["&frac12;&frac14;&frac34;&pound;&euro;&yen;&cent;&sect;&para;", "½¼¾£€¥¢§¶"],
    ["&larr;&rarr;&uarr;&darr;&harr;&check;", "←→↑↓↔✓"],
    ["a&zwnj;b&zwj;c&shy;d&lrm;e&rlm;f", "abcdef"],
    ["&AMP; &Eacute; &bogus;", "&  "],
    ["&#65;&#x42;&#67&#x44", "ABCD"],
    ["&#160;|&#8203;|&#65279;|&#0;|&#x110000;", " ||||"],
    ["&#xD800;&#xDFFF;&#55357;ok", "ok"],
    ["&#x1F600;", "😀"],
    ["AT&T & co", "AT&T & co"],
  ])("%j reads %j", (text, decoded) => {
    expect(decodeEntities(text)).toBe(decoded);
  });
});

describe("reading the HTML", () => {
  it("closes elements by the nesting rules and skips what produces nothing", () => {
    const root = parseHtml("<ul><li>a<li>b<ul><li>c</ul></ul><table><tr><td>1<td>2<tr><td>3</table><p>x<p>y<div><p>z</div>");
    const names = (n: ReturnType<typeof parseHtml>): unknown => n.children.map((c) => (c.kind === "text" ? c.text : { [c.name]: names(c) }));
    expect(names(root)).toEqual([
      { ul: [{ li: ["a"] }, { li: ["b", { ul: [{ li: ["c"] }] }] }] },
      { table: [{ tr: [{ td: ["1"] }, { td: ["2"] }] }, { tr: [{ td: ["3"] }] }] },
      { p: ["x"] },
      { p: ["y", { div: [{ p: ["z"] }] }] },
    ]);
  });

  it.each([
    ["comments and declarations", "<!DOCTYPE html><?xml x?><!-- <b>no</b> -->Hi", "Hi"],
    [
      "script, style, title and template content",
      "<head><title>T</title><style>p{}</style></head><script>if (a<b) x()</script><template><b>t</b></template>Body",
      "Body",
    ],
    ["a < that starts no tag", "1 < 2 and 3<4 <> <", "1 \\< 2 and 3\\<4 \\<> \\<"],
    ["a quoted > in an attribute", '<a href="https://x.example/?a>b">link</a>', "[link](https://x.example/?a>b)"],
    ["unclosed quotes leave text", '<span title="x>y', '\\<span title="x>y'],
    ["upper-case tags", "<DIV><B>Bold</B></DIV>", "**Bold**"],
    ["a stray closing tag", "a</b>b", "ab"],
  ])("%s", (_case, html, out) => {
    expect(md(html)).toBe(out);
  });
});

describe("noteHtmlToMarkdown", () => {
  it.each([
    ["Notes' lines and blank lines", "<div>One</div><div>Two</div><div><br></div><div>Three</div>", "One  \nTwo\n\nThree"],
    ["br inside a line", "<div>a<br>b</div>", "a  \nb"],
    ["white space collapsed and trimmed", "<div>  a \n  b   </div><div> <b> c </b> d</div>", "a b  \n**c** d"],
    [
      "inline styles",
      '<div><b>b</b> <i>i</i> <s>s</s> <span style="font-weight: 700">w</span> <span style="font-style:italic">fi</span> <span style="text-decoration: line-through">t</span></div>',
      "**b** *i* ~~s~~ **w** *fi* ~~t~~",
    ],
    ["bold and italic together", "<b>one <i>two</i></b>", "**one *two***"],
    ["markers inside white space", "a<b> bold </b>b", "a **bold** b"],
    ["code by tag and by font", '<div><code>x`y</code> and <span style="font-family: Menlo">m  n</span></div>', "`x'y` and `m  n`"],
    [
      "escapes",
      "<div>*a* [b] `c` \\d &lt;e&gt; snake_case _x_ ~~y~~ &amp;amp;</div>",
      "\\*a\\* \\[b\\] \\`c\\` \\\\d \\<e> snake_case \\_x\\_ \\~\\~y\\~\\~ \\&amp;",
    ],
    [
      "line starts",
      "<div># not</div><div>&gt; not</div><div>- not</div><div>+ not</div><div>---</div><div>===</div><div>12. not</div><div>3) not</div>",
      "\\# not  \n\\> not  \n\\- not  \n\\+ not  \n\\---  \n\\===  \n12\\. not  \n3\\) not",
    ],
    [
      "a 24 px bold line is a heading with one #",
      '<div><span style="font-size: 24px"><b>Big title</b></span></div><div><br></div><div>text</div>',
      "# Big title\n\ntext",
    ],
    [
      "px headings",
      '<div><span style="font-size: 24px"><b>Title</b></span></div><div><br></div><div><span style="font-size: 18px">Sub</span></div><div><br></div><div><span style="font-size: 16px">Body</span></div>',
      "# Title\n\n## Sub\n\nBody",
    ],
    ["a small run keeps a large line from being a heading", '<div><span style="font-size: 24px">Big</span> small</div>', "Big small"],
    ["tag headings without bold", "<h1><b>One</b></h1><h3>Three<br>lines</h3>", "# One\n\n### Three lines"],
    ["lists with start and nesting", '<ol start="9"><li>nine</li><li>ten<ul><li>inner</li></ul></li></ol>', "9. nine\n10. ten\n    - inner"],
    ["a list item of two lines", "<ul><li>one<br>two</li></ul>", "- one  \n  two"],
    ["a list nested directly in a list", "<ul><li>a</li><ul><li>b</li></ul></ul>", "- a\n  - b"],
    [
      "tables",
      "<table><tr><th>Name</th><th>Cost</th></tr><tr><td>A|B</td><td>1</td><td>x</td></tr><tr><td></td><td> </td></tr></table>",
      "| Name | Cost |   |\n| --- | --- | --- |\n| A\\|B | 1 | x |",
    ],
    ["pre holding three backticks", "<pre>\n\nlet a = 1;\n```\n  </pre>", "```\nlet a = 1;\n'''\n```"],
    ["blockquotes", "<blockquote><div>one</div><div><br></div><div>two</div></blockquote>", "> one\n>\n> two"],
    [
      "images and attachments as placeholders, a repeat dropped",
      '<div>a</div><img src="x"><img src="y"><object></object><video><div>caption</div></video>',
      "a\n\n(image not imported)\n\n(attachment not imported)\n\ncaption",
    ],
    ["hr", "<div>a</div><hr><div>b</div>", "a\n\n---\n\nb"],
    [
      "links",
      '<a href="https://a.example/x y(1)">Site</a> <a href="https://b.example">https://b.example</a> <a href="https://c.example"> </a>',
      "[Site](https://a.example/x%20y%281%29) https://b.example",
    ],
    [
      "javascript links are text",
      '<a href="JavaScript:alert(1)">one</a> <a href=" java\tscript:x">two</a> <a href="vbscript:x">three</a> <a href="DATA:text/html,x">four</a>',
      "one two three four",
    ],
    ["a javascript link with tabs and breaks in its scheme", '<a href="\tjava\nscript:alert(1)">x</a>', "x"],
    ["nothing at all", "", ""],
    ["only white space", "<div> </div><div><br></div>", ""],
  ])("%s", (_case, html, out) => {
    expect(md(html)).toBe(out);
  });

  it.each([
    ["the same words", "<div><b>Shopping  List</b></div><div>milk</div>", "shopping list", "milk"],
    ["a heading", "<h1>Plan</h1><div>a</div>", " PLAN ", "a"],
    ["escaped text", "<div>*Plan*</div><div><br></div><div>a</div>", "Plan", "a"],
    ["the first line of a paragraph", "<div>PLAN</div><div>a</div><div>b</div>", "plan", "a  \nb"],
    ["another first line stays", "<div>Other</div><div>a</div>", "Plan", "Other  \na"],
  ])("omitTitle: %s", (_case, html, title, out) => {
    expect(md(html, title)).toBe(out);
  });
});

describe("inputs at the edges of the reader and the writer", () => {
  it.each([
    ["eight decimal digits at most", "&#0000000065;", "65;"],
    ["seven hex digits at most", "&#x0000041;|&#x00000041;", "A|\u00041;"],
    ["a name of 32 characters at most", `&${"a".repeat(32)};|&${"a".repeat(33)};`, `|&${"a".repeat(33)};`],
    ["no digits or no semicolon", "&amp|&#x;|&#;|&&amp;|&ampamp;", "&amp|&#x;|&#;|&&|"],
    ["references back to back", "&#65&#66;&lt;&LT;", "AB<<"],
  ])("entities: %s", (_case, text, decoded) => {
    expect(decodeEntities(text)).toBe(decoded);
  });

  it("keeps text cut by a comment as one text and reads notes of many nodes", () => {
    const names = (n: ReturnType<typeof parseHtml>): unknown => n.children.map((c) => (c.kind === "text" ? c.text : { [c.name]: names(c) }));
    expect(names(parseHtml("a&am<!-- x -->p;b<i>c</i>x<1"))).toEqual(["a&b", { i: ["c"] }, "x<1"]);
    expect(names(parseHtml("<div>" + "<i>a</i>".repeat(300) + "</div>tail"))).toEqual([{ div: Array(300).fill({ i: ["a"] }) }, "tail"]);
  });

  it.each([
    ["an entity cut by a comment", "a&am<!-- x -->p;b", "a&b"],
    ["stray < among text", "x<1 and y<<z", "x\\<1 and y\\<\\<z"],
    ["marks at both ends and beside paired and lone surrogates", "<😀\ud800*\udc00]", "\\<😀\ud800\\*\udc00\\]"],
    ["a long run of marks and letters", "<a".repeat(20000), "\\<a".repeat(20000)],
    ["tabs, breaks and form feeds collapse", "<div>a\tb  c\r\nd\fe</div>", "a b c d e"],
    ["Unicode white space trimmed at a line's end only", "<div>a\u00a0</div><div>b\u2003c\u3000</div>", "a  \nb\u2003c"],
    ["code keeps runs of spaces but not tabs or breaks", "<div><code>a\tb  c\nd</code></div>", "`a b  c d`"],
    ["an underscore between two plain runs stays", "<div><span>snake_</span>case and <span>tail_</span></div>", "snake_case and tail\\_"],
    ["an underscore at a marked run's edge is escaped", "<div><b>x_</b>y <i>_z</i></div>", "**x\\_**y *\\_z*"],
    ["underscores beside letters of any script", "<div>é_ _é 日本_語</div>", "é\\_ \\_é 日本_語"],
    [
      "neighbours with the same link share it",
      '<div><a href="https://a.example">a</a><a href="https://a.example">b</a> <a href="https://b.example">c</a></div>',
      "[ab](https://a.example) [c](https://b.example)",
    ],
    ["a bare URL written in bold", '<a href="https://x.example"><b>https://x.example</b></a>', "https://x.example"],
    [
      "marks nested and side by side",
      "<div><b>bold <i>both</i></b><i> italic</i></div><div><s>a</s><s>b</s> <code>`</code></div>",
      "**bold *both*** *italic*  \n~~ab~~ `'`",
    ],
    ["digits that start no list", "<div>2024 plans</div><div>7 ) x</div>", "2024 plans  \n7 ) x"],
    ["hard breaks kept, other trailing blanks dropped", "<pre>a  \nb\t\n\nc   \nd  </pre>", "```\na  \nb\n\nc\nd\n```"],
    ["runs of blank lines become one", "<pre>a\n\n\n\nb</pre>", "```\na\n\nb\n```"],
    ["placeholders apart are both kept", "<img><img><div>a</div><img>", "(image not imported)\n\na\n\n(image not imported)"],
    ["many runs of one style", "<i>a</i>".repeat(100), `*${"a".repeat(100)}*`],
  ])("%s", (_case, html, out) => {
    expect(md(html)).toBe(out);
  });
});

it("safeHref keeps web links and drops script and data ones", () => {
  expect([" https://a.example ", "mailto:a@b", "javascript:x", " JAVASCRIPT:x", "java\u0009script:x", "vbscript:x", "data:x", ""].map(safeHref)).toEqual([
    "https://a.example",
    "mailto:a@b",
    null,
    null,
    null,
    null,
    null,
    null,
  ]);
});

describe("blocks inside list items, cells and headings", () => {
  // Each of these once lost the text around the block, or the whole item, cell or heading.
  it.each([
    ["an image in an item", "<ul><li>photo: <img></li><li>two</li></ul>", "- photo:\n\n  (image not imported)\n- two"],
    ["a quote in an item", "<ul><li>see <blockquote>quoted</blockquote> after</li></ul>", "- see\n\n  > quoted\n\n  after"],
    ["code in a numbered item", '<ol start="9"><li>code <pre>x = 1</pre></li></ol>', "9. code\n\n   ```\n   x = 1\n   ```"],
    ["a heading in an item", "<ul><li>title<h2>Head</h2>more</li></ul>", "- title\n\n  ## Head\n\n  more"],
    ["a list in a cell", "<table><tr><td>cell<ul><li>a</li><li>b</li></ul></td><td>c | d</td></tr></table>", "| cell - a - b | c \\| d |\n| --- | --- |"],
    ["an image in a cell", "<table><tr><td>cell<img>after</td></tr></table>", "| cell (image not imported) after |\n| --- |"],
    ["a list in a heading", "<h1>Title<ul><li>x</li></ul></h1>", "# Title\n\n- x"],
    ["an image in a heading", "<h1>Title<img>x</h1>", "# Title x\n\n(image not imported)"],
    ["lines alone in an item, as ever", "<ul><li>a<div>b</div>c</li></ul>", "- a  \n  b  \n  c"],
  ])("%s keeps its text", (_case, html, out) => {
    expect(md(html)).toBe(out);
  });
});

describe("deep nesting", () => {
  const nest = (open: string, close: string, depth: number, inner: string) => open.repeat(depth) + inner + close.repeat(depth);
  // Far past where walking the tree by recursion runs out of stack (a few thousand levels).
  const deep = 20_000;

  it.each([
    ["div", "<div>", "</div>"],
    ["bold", "<b>", "</b>"],
    ["span with a style", '<span style="font-size:12px">', "</span>"],
    ["p inside div", "<div><p>", "</p></div>"],
    ["font", "<font>", "</font>"],
    ["pre", "<pre>", "</pre>"],
    ["object", "<object>", "</object>"],
    ["unclosed div", "<div>", ""],
  ])("a note of %s nested 20,000 deep reads as it does shallow", (_case, open, close) => {
    const html = (depth: number) => `${nest(open, close, depth, "deep<br>words &amp; more")}after`;
    const shallow = md(html(3));
    expect(shallow).toContain("deep");
    expect(md(html(deep))).toBe(shallow);
  });

  it.each([
    ["blockquote", "<blockquote>", "</blockquote>"],
    ["list", "<ul><li>", "</li></ul>"],
    ["ordered list", "<ol><li>", "</li></ol>"],
    ["list items without lists", "<li>", "</li>"],
    ["table cell in a div", "<div><table><tr><td>", "</td></tr></table></div>"],
    ["list in a div", "<div><ul><li>", "</li></ul></div>"],
    ["table body in a div", "<div><table><tbody><tr><td>", "</td></tr></tbody></table></div>"],
  ])("a note of %s nested 20,000 deep keeps its words", (_case, open, close) => {
    const out = md(`<p>first</p>${nest(open, close, deep, "deep words")}<p>after</p>`);
    expect(out.startsWith("first")).toBe(true);
    expect(out.endsWith("after")).toBe(true);
    if (open.includes("table")) return; // a table inside a cell gives no text, deep or not
    expect(out).toContain("deep words");
  });

  it.each([
    ["a list", "<ul><li>item one</li><li>item two</li></ul>", ["item one", "item two"]],
    ["a numbered list", "<ol><li>item one</li></ol>", ["item one"]],
    ["a table", "<table><tr><td>cell one</td><td>cell two</td></tr></table>", ["cell one", "cell two"]],
    ["a table with a body", "<table><tbody><tr><th>cell one</th></tr></tbody></table>", ["cell one"]],
    ["a row alone", "<tr><td>cell one</td></tr>", ["cell one"]],
  ])("keeps the words of %s met at the limit, wherever the limit falls", (_case, inner, words) => {
    for (let above = maxNesting - 4; above <= maxNesting + 1; above++) {
      const out = md(`${nest("<div>", "</div>", above, inner)}<p>after</p>`);
      for (const word of words) expect(out, `${above} levels above`).toContain(word);
      expect(out.endsWith("after")).toBe(true);
    }
  });

  it("keeps what lies past the deepest nesting in the deepest element kept", () => {
    const note = (depth: number) => `${nest("<div>", "</div>", depth, "<b>x</b>text<br>more<img>")}<p>after</p>`;
    // Within the limit the bold is its own element; past it the text stays, without the bold.
    expect(md(note(maxNesting - 1))).toBe("**x**text  \nmore\n\n(image not imported)\n\nafter");
    expect(md(note(maxNesting + 3))).toBe("xtext  \nmore\n\n(image not imported)\n\nafter");
  });

  it("reads a tree no deeper than the limit, and closing the deep part brings it back to the top", () => {
    const tree = readNote(`${nest("<div><span>", "</span></div>", deep, "x")}<ul><li>a<li>b</ul><p>after</p>`);
    let deepest = 0;
    for (let n = 1; n < tree.count; n++) {
      let depth = 0;
      for (let at = n; at > 0; at = tree.parent[at]!) depth++;
      deepest = Math.max(deepest, depth);
    }
    expect(deepest).toBe(maxNesting + 1);
    const named = (name: string) => [...tree.name.subarray(0, tree.count).keys()].filter((n) => tree.name[n] === tree.names.indexOf(name));
    const [ul] = named("ul");
    expect(tree.parent[ul!]).toBe(0);
    // The second item closed the first: two items side by side in the list.
    expect(named("li").map((n) => tree.parent[n])).toEqual([ul, ul]);
    expect(named("p").map((n) => tree.parent[n])).toEqual([0]);
  });
});

describe("appendMarkdown and the picker's words", () => {
  it.each([
    ["", "new", "new"],
    [null, "new", "new"],
    ["   \n", "new", "new"],
    ["old  \n\n", "new", "old\n\nnew"],
    ["old", "", "old"],
  ])("%j plus %j", (old, added, out) => {
    expect(appendMarkdown(old, added)).toBe(out);
  });

  it.each([
    [
      { code: "permission", message: "x" },
      "Vantle isn’t allowed to read Notes yet",
      "Switch it on in System Settings → Privacy & Security → Automation → Vantle → Notes, then try again.",
    ],
    [{ code: "unavailable", message: "x" }, "Notes can’t be read here", "This needs the Vantle desktop app."],
    [{ code: "not_found", message: "x" }, "That note is gone", "It may have been deleted or moved. The list has been read again."],
    [{ code: "failed", message: "Notes: it broke" }, "Couldn’t read Notes", "Notes: it broke"],
    [{ code: "failed", message: "" }, "Couldn’t read Notes", "Something went wrong talking to this computer."],
    [null, "Couldn’t read Notes", "Something went wrong talking to this computer."],
  ])("%o reads as %j", (error, title, body) => {
    expect(notesErrorText(error)).toEqual({ title, body });
  });

  it("names and dates notes", () => {
    expect([noteTitle("  Plan "), noteTitle(""), noteTitle(null)]).toEqual(["Plan", "Untitled note", "Untitled note"]);
    const now = new Date(2026, 2, 10, 15, 0);
    expect(noteWhen(new Date(2026, 2, 10, 9, 5).getTime(), now)).toBe("09:05");
    expect(noteWhen(new Date(2026, 0, 2, 9, 5).getTime(), now)).toBe("2 Jan");
    expect(noteWhen(new Date(2025, 11, 24).getTime(), now)).toBe("24 Dec 2025");
    expect(noteWhen(null, now)).toBe("");
  });
});
