# Reads [[old, new], ...] as JSON on stdin and prints the reference diffs as JSON.
import json
import sys

from diff_match_patch import diff_match_patch

pairs = json.load(sys.stdin)
dmp = diff_match_patch()
dmp.Diff_Timeout = 1.0
out = []
for old, new in pairs:
    diffs = dmp.diff_main(old, new, True)
    dmp.diff_cleanupSemantic(diffs)
    out.append([[op, text] for op, text in diffs])
json.dump(out, sys.stdout)
