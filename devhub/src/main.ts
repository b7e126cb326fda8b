// Stand-in hub: started by `make run` and the tests. Grows one family of operations at a time.
import { createServer } from "node:http";

const port = Number(process.env.DEVHUB_PORT ?? 8787);
const server = createServer((_req, res) => {
  res.writeHead(404, { "content-type": "application/json" });
  res.end(JSON.stringify({ message: "Not found." }));
});
server.listen(port, "127.0.0.1", () => {
  console.log(`devhub listening on http://127.0.0.1:${port}`);
});
