# Shared by the comparison scripts: lines "KEY name value name value ...", one a run; median(KEY,
# name) is the median of that figure over the runs of KEY, count[KEY] the number of runs.
function median(key, field,   n, i, j, t, v) {
    n = 0
    for (i = 1; i <= count[key]; ++i) v[++n] = val[key, i, field]
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
{
    key = $1; c = ++count[key]
    for (i = 2; i < NF; i += 2) val[key, c, $i] = $(i + 1)
}
