# Reads [[old, new], ...] as JSON on stdin and prints the reference diffs as JSON.
# Arguments: the time limit in seconds (default 1; 0 for none) and a clock step in
# milliseconds (default 0: the real clock). With a step, the clock starts at 0 and moves
# that much at every reading, as the app's stepping clock does.
import json
import sys

from diff_match_patch import diff_match_patch

# The package's name for the class hides the module that reads the clock.
dmp_module = sys.modules["diff_match_patch.diff_match_patch"]

timeout = float(sys.argv[1]) if len(sys.argv) > 1 else 1.0
step_ms = int(sys.argv[2]) if len(sys.argv) > 2 else 0


class SteppingTime:
    def __init__(self, step_ms):
        self.readings = 0
        self.step_ms = step_ms

    def time(self):
        # Whole milliseconds divided once, so comparisons with the deadline come out as
        # they do in milliseconds.
        now = self.readings * self.step_ms / 1000.0
        self.readings += 1
        return now


pairs = json.load(sys.stdin)
dmp = diff_match_patch()
dmp.Diff_Timeout = timeout
out = []
for old, new in pairs:
    if step_ms > 0:
        dmp_module.time = SteppingTime(step_ms)
    diffs = dmp.diff_main(old, new, True)
    dmp.diff_cleanupSemantic(diffs)
    out.append([[op, text] for op, text in diffs])
json.dump(out, sys.stdout)
