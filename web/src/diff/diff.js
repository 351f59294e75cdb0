// The reference diff-match-patch, run inside QJSEngine by the version diff.
import DiffMatchPatch from "diff-match-patch";

// A clock that moves `stepMs` at every reading, starting at 0: time limits that end at
// the same point of the work on every machine.
function steppingDate(stepMs) {
  let now = 0;
  function SteppedDate() {
    this.time = now;
    now += stepMs;
  }
  SteppedDate.prototype.getTime = function getTime() {
    return this.time;
  };
  return SteppedDate;
}

// Answers [[op, text], ...] with op -1 deleted, 0 equal, 1 inserted. A time limit of 0
// means none; a clock step above 0 replaces the real clock.
export function diffSegments(oldText, newText, timeoutSeconds = 1, clockStepMs = 0) {
  const dmp = new DiffMatchPatch();
  dmp.Diff_Timeout = Number(timeoutSeconds);
  // The engine knows no globalThis.
  const global = new Function("return this")();
  const realDate = global.Date;
  if (clockStepMs > 0) global.Date = steppingDate(Number(clockStepMs));
  try {
    const diffs = dmp.diff_main(String(oldText), String(newText), true);
    dmp.diff_cleanupSemantic(diffs);
    return diffs.map((d) => [d[0], d[1]]);
  } finally {
    global.Date = realDate;
  }
}
