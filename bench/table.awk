# One Markdown table row per figure line of the benchmarks (tab-separated, see
# support/bench_report.cpp): name, unit, min, median, reference, ref. min, ref. median,
# budget kind (below, ratio, none), limit, note.
function num(v, unit) {
  if (v < 0) return "-"
  if (unit == "ms") return sprintf(v < 10 ? "%.2f" : "%.0f", v)
  return sprintf("%.1f %s", v, unit)
}
{
  name = $1; unit = $2; pmin = $3; pmed = $4; ref = $5; rmin = $6; rmed = $7
  kind = $8; limit = $9; note = $10
  if (note != "-") name = name " (" note ")"
  ratio = (rmin > 0) ? sprintf("%.2f", pmin / rmin) : "-"
  budget = "-"; verdict = "-"
  if (kind == "below") {
    budget = "< " limit (unit == "ms" ? " ms" : " " unit)
    if (pmin >= limit) verdict = "**missed**"
    else if (pmed >= limit) verdict = "met (median missed)"
    else verdict = "met"
  } else if (kind == "ratio") {
    budget = "<= " limit "x ref."
    if (rmin <= 0) verdict = "-"
    else if (pmin / rmin > limit) verdict = "**missed**"
    else if (rmed > 0 && pmed / rmed > limit) verdict = "met (median missed)"
    else verdict = "met"
  }
  printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", name, num(pmin, unit), num(pmed, unit), ref, num(rmin, unit), num(rmed, unit), ratio, budget, verdict
}
