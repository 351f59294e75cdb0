// A live collaboration server for the tests: Hocuspocus on 127.0.0.1 at "/api/collab",
// in front of the test HTTP server, whose every other request it passes on. It accepts
// only the token in CORVEL_COLLAB_TOKEN.
//
//   node collab_server.mjs <web folder with node_modules> <backend base URL>
//
// It tells the test on standard output, one line each: "listening <port>", "upgrade
// <request URL>" for every WebSocket it is asked for, "answered <request URL>" for every
// request passed on once its answer went back, "auth ok <document>" and "auth refused
// <document>". A line "drop" on standard input closes every live connection.
import { createRequire } from "node:module";
import http from "node:http";
import path from "node:path";
import readline from "node:readline";

const [webDir, backend] = process.argv.slice(2);
const accepted = process.env.CORVEL_COLLAB_TOKEN ?? "";
const require = createRequire(path.join(webDir, "package.json"));
const { Server } = await import(require.resolve("@hocuspocus/server"));
const target = new URL(backend);

const tell = (line) => process.stdout.write(line + "\n");

function forward(request, response) {
  return new Promise((resolve) => {
    const upstream = http.request(
      { host: target.hostname, port: target.port, method: request.method, path: request.url, headers: request.headers },
      (answer) => {
        response.writeHead(answer.statusCode ?? 502, answer.headers);
        answer.pipe(response);
        answer.on("end", () => {
          tell("answered " + request.url);
          resolve();
        });
      },
    );
    upstream.on("error", () => {
      if (!response.headersSent) response.writeHead(502);
      response.end();
      resolve();
    });
    request.pipe(upstream);
  });
}

const server = new Server({
  address: "127.0.0.1",
  port: 0,
  quiet: true,
  stopOnSignals: true,
  async onRequest({ request, response }) {
    await forward(request, response);
    // Handled: the server's own welcome page must not follow.
    throw null;
  },
  async onUpgrade({ request, socket }) {
    tell("upgrade " + request.url);
    if (new URL(request.url, "http://127.0.0.1").pathname !== "/api/collab") {
      socket.destroy();
      throw null;
    }
  },
  async onAuthenticate({ token, documentName }) {
    if (!accepted || token !== accepted) {
      tell("auth refused " + documentName);
      throw new Error("refused");
    }
    tell("auth ok " + documentName);
  },
});

await server.listen();
tell("listening " + server.address.port);

readline.createInterface({ input: process.stdin }).on("line", (line) => {
  if (line.trim() === "drop") server.hocuspocus.closeConnections();
});
process.stdin.on("end", () => server.destroy().then(() => process.exit(0)));
