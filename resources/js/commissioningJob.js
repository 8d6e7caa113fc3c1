// A commissioning job: the template, the per-unit table, the technician's choices and each
// unit's outcome, kept as a JSON text after every unit so that a job outlives a crash, and
// the report of it as CSV and as a printable page. No file access here: the page hands the
// texts to the main window.

var CommissioningJob = {
    format: "pelinor3-commissioning-job",
    version: 1,
    // "interrupted": the job was kept as the unit's first command went out, and no outcome
    // followed (the program stopped meanwhile). Such a unit keeps its row and is retried.
    outcomes: ["done", "failed", "skipped", "interrupted"],

    // template: { name, checksum, backup }; table: { name, text, skipped } or null, skipped
    // the lines of the rows the technician left out; options:
    // { identity, users, ask }.
    create: function (template, table, options, now) {
        return {
            format: CommissioningJob.format,
            version: CommissioningJob.version,
            created: now.toISOString(),
            template: template,
            table: table,
            options: { identity: options.identity === true, users: options.users === true, ask: options.ask !== false },
            units: []
        };
    },

    text: function (job) {
        return JSON.stringify(job) + "\n";
    },

    // What each part of a kept job must be. A shape is a type name ("string", "boolean",
    // "number", "line": a number or null, "time": a text of a time), a list of one shape (an
    // array of such), or an object of shapes (each member such; "table" may be null).
    _shape: {
        format: "string", version: "number", created: "time",
        template: { name: "string", checksum: "string", backup: "object" },
        options: { identity: "boolean", users: "boolean", ask: "boolean" },
        units: [{ when: "string", nome: "string", numero: "string", fw: "string", line: "line", outcome: "string",
            changed: ["string"], notTaken: ["string"], error: "string", backup: "string" }]
    },
    // Its rows left out, when any were.
    _tableShape: { name: "string", text: "string" },
    _skippedShape: ["number"],

    // The path of the first value that is not of its shape, or null.
    _misshapen: function (value, shape, path) {
        if (typeof shape === "string") {
            var fits = shape === "line" ? value === null || (typeof value === "number" && value % 1 === 0 && value > 0)
                : shape === "time" ? typeof value === "string" && !isNaN(new Date(value).getTime())
                    : shape === "object" ? value !== null && typeof value === "object" && !Array.isArray(value)
                        : typeof value === shape;
            return fits ? null : path;
        }
        if (Array.isArray(shape)) {
            if (!Array.isArray(value)) {
                return path;
            }
            for (var i = 0; i < value.length; i++) {
                var inItem = CommissioningJob._misshapen(value[i], shape[0], path + "[" + i + "]");
                if (inItem !== null) {
                    return inItem;
                }
            }
            return null;
        }
        if (value === null || typeof value !== "object" || Array.isArray(value)) {
            return path;
        }
        var names = Object.keys(shape);
        for (var j = 0; j < names.length; j++) {
            var inMember = CommissioningJob._misshapen(value[names[j]], shape[names[j]], path === "" ? names[j] : path + "." + names[j]);
            if (inMember !== null) {
                return inMember;
            }
        }
        return null;
    },

    // The job a saved text holds, or why it holds none: { job } or { problem, field } with a
    // translation key and the part of the job at fault. Every part is checked for its type;
    // the template and the table again as when the job began.
    read: function (text) {
        var job;
        try {
            job = JSON.parse(text);
        } catch (e) {
            return { problem: "job_file_damaged" };
        }
        var misshapen = CommissioningJob._misshapen(job, CommissioningJob._shape, "");
        if (misshapen === null && job.table !== null) {
            misshapen = CommissioningJob._misshapen(job.table, CommissioningJob._tableShape, "table");
        }
        if (misshapen === null && job.table !== null && job.table.skipped !== undefined) {
            misshapen = CommissioningJob._misshapen(job.table.skipped, CommissioningJob._skippedShape, "table.skipped");
        }
        if (misshapen !== null) {
            return { problem: "job_file_field", field: misshapen === "" ? "job" : misshapen };
        }
        if (job.format !== CommissioningJob.format || job.version !== CommissioningJob.version) {
            return { problem: "job_file_field", field: "format" };
        }
        var unknown = job.units.findIndex(function (unit) {
            return CommissioningJob.outcomes.indexOf(unit.outcome) < 0;
        });
        if (unknown >= 0) {
            return { problem: "job_file_field", field: "units[" + unknown + "].outcome" };
        }
        if (BackupFile.read(JSON.stringify(job.template.backup)).problem !== undefined) {
            return { problem: "job_file_field", field: "template.backup" };
        }
        if (job.table !== null && CommissioningJob.table(job).problems !== undefined) {
            return { problem: "job_file_field", field: "table.text" };
        }
        return { job: job };
    },

    // The job's table, loaded as at the start; an empty table when the job has none.
    table: function (job) {
        if (job.table === null) {
            return { columns: [], rows: [] };
        }
        return CommissioningTable.load(job.table.text, job.template.backup.configuration, job.options.users, job.table.skipped);
    },

    // The rows the units of the job took; a skipped unit took none.
    usedLines: function (job) {
        return $.map(job.units, function (unit) {
            return unit.outcome !== "skipped" && unit.line !== null ? [unit.line] : [];
        });
    },

    // The place in the job of the unit's earlier outcome that it comes again for: one that
    // failed or was interrupted, whose row gives the phone number the unit holds now (it took
    // its row's number before it failed), or, when the technician retries the failed units,
    // one read with the number it holds. -1 when none: a unit taken as the next one is a new
    // unit, though factory units share a number. A unit without a number is never taken for
    // an earlier one.
    earlierEntry: function (job, table, numero, retrying) {
        var number = String(numero || "");
        if (number === "") {
            return -1;
        }
        return job.units.findIndex(function (unit) {
            if (unit.outcome !== "failed" && unit.outcome !== "interrupted") {
                return false;
            }
            var row = unit.line === null ? undefined : table.rows.find(function (r) {
                return r.line === unit.line;
            });
            return (row !== undefined && String(row.cells.numero || "") === number) || (retrying && String(unit.numero) === number);
        });
    },

    // Records a unit's outcome in place of its earlier one (at index `earlier`, -1 for none);
    // gives the outcome's place.
    record: function (job, outcome, earlier) {
        if (earlier >= 0) {
            job.units[earlier] = outcome;
            return earlier;
        }
        job.units.push(outcome);
        return job.units.length - 1;
    },

    // The units to retry: those that failed, and those whose save was interrupted.
    failed: function (job) {
        return $.grep(job.units, function (unit) {
            return unit.outcome === "failed" || unit.outcome === "interrupted";
        });
    },

    // The report's rows: the texts of each unit's columns. `t` gives a translation, `fieldName`
    // a field's label as its page shows it.
    reportRows: function (job, t, fieldName) {
        var names = function (fields) {
            return $.map(fields || [], function (field) {
                return fieldName(field);
            }).join("; ");
        };
        return $.map(job.units, function (unit) {
            return [[unit.when, unit.nome, unit.numero, unit.fw, t("job_outcome_" + unit.outcome) + (unit.error ? ": " + unit.error : ""),
                names(unit.changed), names(unit.notTaken), unit.backup || ""]];
        });
    },

    _reportColumns: ["job_report_time", "name", "phone_number", "version_fw", "job_report_outcome", "job_report_changed",
        "job_report_not_taken", "job_report_backup"],

    // One cell of a CSV line. A spreadsheet would take a cell that begins with =, +, -, @, a
    // tab or a carriage return for a formula (a unit's name, a file name, an error text may):
    // an apostrophe in front makes it text, a phone number's plus sign kept.
    _csvCell: function (cell) {
        var text = cell === undefined || cell === null ? "" : String(cell);
        if (/^[=+\-@\t\r]/.test(text)) {
            text = "'" + text;
        }
        return /[",\r\n]/.test(text) ? "\"" + text.replace(/"/g, "\"\"") + "\"" : text;
    },

    // The report as CSV: the job's heading lines, then one line per unit. A byte-order mark
    // lets spreadsheets read it as UTF-8.
    reportCsv: function (job, tool, t, fieldName) {
        var line = function (cells) {
            return $.map(cells, CommissioningJob._csvCell).join(",");
        };
        var lines = [
            line([t("job_report_tool"), tool]),
            line([t("job_report_template"), job.template.name]),
            line([t("job_report_checksum"), job.template.checksum]),
            line([t("job_report_created"), BackupFile.timeText(new Date(job.created))]),
            "",
            line($.map(CommissioningJob._reportColumns, function (key) {
                return t(key);
            }))
        ];
        $.each(CommissioningJob.reportRows(job, t, fieldName), function (i, row) {
            lines.push(line(row));
        });
        return "\uFEFF" + lines.join("\r\n") + "\r\n";
    },

    // The report as a page of its own, to open in a browser and print.
    reportHtml: function (job, tool, t, fieldName, lang) {
        var escape = function (value) {
            return String(value === undefined || value === null ? "" : value).replace(/&/g, "&amp;").replace(/</g, "&lt;")
                .replace(/>/g, "&gt;").replace(/"/g, "&quot;");
        };
        var cells = function (tag, row) {
            return "<tr>" + $.map(row, function (cell) {
                return "<" + tag + ">" + escape(cell) + "</" + tag + ">";
            }).join("") + "</tr>";
        };
        var heading = [["job_report_tool", tool], ["job_report_template", job.template.name], ["job_report_checksum", job.template.checksum],
            ["job_report_created", BackupFile.timeText(new Date(job.created))]];
        return "<!DOCTYPE html>\n<html lang=\"" + escape(lang) + "\"><head><meta charset=\"utf-8\"><title>" + escape(t("job_report_title"))
            + "</title><style>body{font-family:sans-serif;font-size:10pt}table{border-collapse:collapse;width:100%}"
            + "td,th{border:1px solid #888;padding:2px 4px;text-align:left;vertical-align:top}dl{display:grid;grid-template-columns:auto 1fr}"
            + "dt{font-weight:bold;margin-right:1em}dd{margin:0}</style></head><body><h1>" + escape(t("job_report_title")) + "</h1><dl>"
            + $.map(heading, function (entry) {
                return "<dt>" + escape(t(entry[0])) + "</dt><dd>" + escape(entry[1]) + "</dd>";
            }).join("") + "</dl><table><thead>"
            + cells("th", $.map(CommissioningJob._reportColumns, function (key) {
                return t(key);
            })) + "</thead><tbody>"
            + $.map(CommissioningJob.reportRows(job, t, fieldName), function (row) {
                return cells("td", row);
            }).join("") + "</tbody></table></body></html>\n";
    }
};
