// The reference diff-match-patch, run inside QJSEngine by the version diff.
import DiffMatchPatch from "diff-match-patch";

// Answers [[op, text], ...] with op -1 deleted, 0 equal, 1 inserted.
export function diffSegments(oldText, newText) {
  const dmp = new DiffMatchPatch();
  dmp.Diff_Timeout = 1;
  const diffs = dmp.diff_main(String(oldText), String(newText), true);
  dmp.diff_cleanupSemantic(diffs);
  return diffs.map((d) => [d[0], d[1]]);
}
