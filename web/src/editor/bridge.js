// Page -> app: one channel object "corvel" whose slot call(id, name, args) returns at once;
// the app answers later with window.__corvelReply(id, value[, error]).
let host = null;
const waiting = [];
const replies = new Map();
let nextId = 1;

window.__corvelReply = function __corvelReply(id, value, error) {
  const entry = replies.get(id);
  if (!entry) return false;
  replies.delete(id);
  if (error) entry.reject(new Error(String(error)));
  else entry.resolve(value);
  return true;
};

// Calls an app handler; resolves with its reply (null for handlers without one).
export function callApp(name, ...args) {
  return new Promise((resolve, reject) => {
    const id = nextId++;
    replies.set(id, { resolve, reject });
    const send = () => host.call(id, name, args);
    if (host) send();
    else waiting.push(send);
  });
}

// Fire and forget: a failed or refused call must never surface as an unhandled rejection.
export function tellApp(name, ...args) {
  callApp(name, ...args).catch(() => {});
}

export function connectToApp(onConnected) {
  if (typeof qt === "undefined" || typeof QWebChannel === "undefined") return false;
  // eslint-disable-next-line no-undef
  new QWebChannel(qt.webChannelTransport, (channel) => {
    host = channel.objects.corvel;
    for (const send of waiting.splice(0)) send();
    onConnected();
  });
  return true;
}
