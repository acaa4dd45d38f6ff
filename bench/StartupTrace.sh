#!/usr/bin/env bash
# Checks that the start-up line's two sides send the engine the same work: runs startup_large once
# with the engine's audit trace on (an engine folder of its own whose firebird.conf names an audit
# configuration) and compares, statement by statement, what the program's probe and the isql-fb
# script prepared, ran (with their values) and fetched. Prints the differences left.
#
#   bench/StartupTrace.sh <build folder> <database copy>
set -euo pipefail
build="$(cd "$1" && pwd)"
db="$2"
engine=""
for candidate in /usr/lib/x86_64-linux-gnu/firebird/3.0 /usr/lib/aarch64-linux-gnu/firebird/3.0 \
  /usr/lib64/firebird /opt/firebird; do
  [[ -d $candidate/plugins ]] && { engine=$candidate; break; }
done
[[ -n $engine ]] || { echo "no embedded engine found" >&2; exit 2; }
work="$(mktemp -d /tmp/orv-startup-trace-XXXXXX)"
mkdir -p "$work/root"
for entry in "$engine"/*; do
  [[ $(basename "$entry") == firebird.conf ]] || ln -s "$entry" "$work/root/"
done
grep -v '^[[:space:]]*#' "$engine/firebird.conf" | grep -vi '^[[:space:]]*servermode' | grep -v '^[[:space:]]*$' \
  >"$work/root/firebird.conf" || true
printf 'ServerMode = SuperClassic\nAuditTraceConfigFile = %s/audit.conf\n' "$work" >>"$work/root/firebird.conf"
cat >"$work/audit.conf" <<EOF
database
{
	enabled = true
	log_filename = $work/audit.log
	log_connections = true
	log_transactions = true
	log_statement_prepare = true
	log_statement_start = true
	log_statement_finish = true
	log_procedure_start = true
	time_threshold = 0
	max_sql_length = 65000
}
EOF
FIREBIRD="$work/root" QT_QPA_PLATFORM=offscreen "$build/bench/orv_bench" --db "$db" --only startup_large
python3 - "$work/audit.log" <<'PY'
import collections, re, sys

text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
kept = ("ATTACH_DATABASE", "DETACH_DATABASE", "START_TRANSACTION", "COMMIT_TRANSACTION",
        "ROLLBACK_TRANSACTION", "PREPARE_STATEMENT", "EXECUTE_STATEMENT_START",
        "EXECUTE_STATEMENT_FINISH", "EXECUTE_PROCEDURE_START")

def literal(kind, value):
    if value == "<NULL>":
        return "NULL"
    if value.startswith('"') and value.endswith('"'):
        value = value[1:-1]
    if kind.startswith("date"):
        return "DATE '%s'" % value
    if kind.startswith("timestamp"):
        return "TIMESTAMP '%s'" % value[:19]
    if kind.startswith(("varchar", "char")):
        return "'%s'" % value.replace("'", "''")
    return value

def statement(event):
    # The text with its parameters written in as literals, as the isql script writes them.
    parts = event.split("-" * 79 + "\n", 1)
    if len(parts) < 2:
        return None
    lines = parts[1].split("\n")
    sql, params, i = [], [], 0
    while i < len(lines) and lines[i].strip() and not re.match(r"^\s*\d+ ms|^param\d+ = |^\d+ records fetched", lines[i]):
        sql.append(lines[i])
        i += 1
    for line in lines[i:]:
        m = re.match(r"^param\d+ = ([^,]+), (.*)$", line)
        if m:
            params.append(literal(m.group(1), m.group(2)))
    out = ""
    for piece in re.split(r"('(?:[^']|'')*')", " ".join(" ".join(sql).split())):
        while not piece.startswith("'") and "?" in piece and params:
            piece = piece.replace("?", params.pop(0), 1)
        out += piece
    return out

processes = collections.OrderedDict()
for event in re.split(r"\n(?=\d{4}-\d\d-\d\dT[\d:.]+ \()", text):
    m = re.match(r"\S+ \((\d+):\S+\) (\S+)", event)
    if not m or m.group(2) not in kept:
        continue
    pid, kind = m.groups()
    sql = statement(event)
    if kind == "EXECUTE_STATEMENT_FINISH":
        fetched = re.search(r"\n(\d+) records fetched", event)
        sql = "fetched %s: %s" % (fetched.group(1) if fetched else "?", sql)
    elif kind == "EXECUTE_PROCEDURE_START":
        name = re.search(r"Procedure (\S+):", event)
        sql = name.group(1) if name else ""
    processes.setdefault(pid, []).append(kind + ("" if sql is None else " " + sql))

def normal(lines):
    # A prepare followed by its run takes the run's values; the ends of the statements, each with
    # the rows it fetched, in the order of their texts (the program keeps its cursors open to the
    # end, isql closes each at once).
    main, ends = [], []
    for i, line in enumerate(lines):
        if line.startswith("EXECUTE_STATEMENT_FINISH"):
            ends.append(line)
            continue
        if line.startswith("PREPARE_STATEMENT") and i + 1 < len(lines) and lines[i + 1].startswith("EXECUTE_STATEMENT_START"):
            line = "PREPARE_STATEMENT" + lines[i + 1][len("EXECUTE_STATEMENT_START"):]
        main.append(line)
    return main + sorted(ends, key=lambda line: line.split(": ", 1)[-1])

# orv_bench's own recording first, then each run: the probe, the script, the one-query isql.
runs = [normal(lines) for lines in list(processes.values())[1:]]
import difflib
for n in range(0, len(runs) - 2, 3):
    probe, script = runs[n], runs[n + 1]
    prepared = lambda side: sum(line.startswith("PREPARE_STATEMENT") for line in side)
    ran = lambda side: sum(line.startswith("EXECUTE_STATEMENT_START") for line in side)
    print("run %d: program %d prepared, %d run; isql %d prepared, %d run" %
          (n // 3 + 1, prepared(probe), ran(probe), prepared(script), ran(script)))
    for line in difflib.unified_diff(probe, script, "program", "isql", n=0, lineterm=""):
        print("  " + line[:160])
PY
echo "audit log: $work/audit.log"
