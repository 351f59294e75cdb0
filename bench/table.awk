# One Markdown table row per figure line of the benchmarks (tab-separated, see
# support/bench_report.cpp): name, unit, min, median, CPU min, reference, ref. min,
# ref. median, ref. CPU min, budget kind (below, ratio, none), limit, note.
function num(v, unit) {
  if (v < 0) return "-"
  if (unit != "ms") return sprintf("%.1f %s", v, unit)
  return sprintf(v < 10 ? "%.2f" : "%.0f", v)
}
{
  name = $1; unit = $2; pmin = $3; pmed = $4; pcpu = $5; ref = $6; rmin = $7; rmed = $8; rcpu = $9
  kind = $10; limit = $11; note = $12
  if (note != "-") name = name " (" note ")"
  ratio = (rmin > 0) ? sprintf("%.2f", pmin / rmin) : "-"
  budget = "-"; verdict = "-"
  if (kind == "below") {
    budget = "< " limit " " unit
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
  printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", name, num(pmin, unit), num(pmed, unit), num(pcpu, unit), ref, num(rmin, unit), num(rmed, unit), num(rcpu, unit), ratio, budget, verdict
}
