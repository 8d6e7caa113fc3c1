// The per-unit values of a commissioning job: a CSV table (UTF-8, first row the column names),
// each column a field of the configuration, each row one unit. A table the pages would refuse
// a value of is refused at load, with the row and column, before any unit is touched.
//
// Columns name fields as the Backup tab's differences do ("nome", "rs485.baudrate",
// "ais[1].min", "allarmiAi[1 A].valore"), and users by their place in the row:
// "utenti[1].numero", "utenti[1].nome". An empty cell leaves the template's value.

var CommissioningTable = {
    // Fields of a user the table may set.
    _userFields: ["numero", "nome", "livello", "allarmi"],

    // The fields of an analog input that a thermostat on it sets.
    _thermostatSets: ["etichetta", "min", "max", "um"],

    // The records a column may name, and the fields that key them.
    _lists: { ais: ["n"], termostato: ["n"], dis: ["n"], dos: ["n"], allarmiAi: ["n", "AB"], allarmiDi: ["n", "HL"] },

    // The table a CSV text holds against a template configuration: { columns, rows } where a
    // row is { line, number, cells: { column: value } } with the empty cells left out, line its
    // first line in the file and number its place among the file's rows after the header, or
    // { problems } when anything in it would be refused. A problem is { line, row, header,
    // column, key, value } with key a translation key and row the number of the row at fault;
    // header is true for the header's problems; line and column are absent when the problem is
    // the whole table's.
    // With templatesUsers the table's users are the template's, by their place in it. Rows
    // whose line is in `skipped` are left out, and so are their problems.
    load: function (text, template, templatesUsers, skipped) {
        var parsed = CommissioningTable.parse(text);
        if (parsed.problem !== undefined) {
            return { problems: [parsed.problem] };
        }
        var header = parsed.lines[0];
        var problems = [];
        var columns = $.map(header.cells, function (name) {
            return [name];
        });
        $.each(columns, function (i, name) {
            if (name === "") {
                problems.push({ line: header.line, header: true, column: String(i + 1), key: "table_column_unnamed" });
            } else if (columns.indexOf(name) !== i) {
                problems.push({ line: header.line, header: true, column: name, key: "table_column_twice" });
            } else if (CommissioningTable.field(name, template) === null) {
                problems.push({ line: header.line, header: true, column: name, key: "table_column_unknown" });
            }
        });
        if (problems.length > 0) {
            return { problems: problems };
        }
        var rows = [];
        $.each(parsed.lines.slice(1), function (i, line) {
            if (line.cells.length > columns.length && (skipped || []).indexOf(line.line) < 0) {
                problems.push({ line: line.line, row: i + 1, key: "table_row_too_long" });
                return;
            }
            var cells = {};
            $.each(line.cells, function (j, value) {
                if (value !== "") {
                    cells[columns[j]] = CommissioningTable._decimalPoint(value, columns[j], template, parsed.separator);
                }
            });
            if (!$.isEmptyObject(cells) && (skipped || []).indexOf(line.line) < 0) {
                rows.push({ line: line.line, number: i + 1, cells: cells });
            }
        });
        if (rows.length === 0 && problems.length === 0) {
            problems.push({ key: "table_no_rows" });
        }
        $.each(rows, function (i, row) {
            problems = problems.concat(CommissioningTable._rowProblems(row, template, templatesUsers));
        });
        problems = problems.concat(CommissioningTable._repeatedUnits(rows));
        return problems.length > 0 ? { problems: problems } : { columns: columns, rows: rows };
    },

    // The cells of a CSV text by line: { lines: [{ line, cells }] } with the blank lines left
    // out, or { problem }. The separator is the header's: a semicolon when it holds more
    // semicolons than commas (as spreadsheets write where the comma is the decimal mark).
    parse: function (text) {
        var source = String(text).replace(/^\uFEFF/, "");
        var separator = CommissioningTable._separator(source);
        var lines = [];
        var cells = [];
        var cell = "";
        var quoted = false;
        var wasQuoted = false;
        var line = 1;
        var startLine = 1;
        var endCell = function () {
            cells.push(wasQuoted ? cell : $.trim(cell));
            cell = "";
            wasQuoted = false;
        };
        var endLine = function () {
            endCell();
            if (cells.length > 1 || cells[0] !== "" || lines.length === 0) {
                lines.push({ line: startLine, cells: cells });
            }
            cells = [];
        };
        for (var i = 0; i < source.length; i++) {
            var c = source.charAt(i);
            if (quoted) {
                if (c === "\"" && source.charAt(i + 1) === "\"") {
                    cell += "\"";
                    i++;
                } else if (c === "\"") {
                    quoted = false;
                } else {
                    if (c === "\n" || (c === "\r" && source.charAt(i + 1) !== "\n")) {
                        line++;
                    }
                    cell += c;
                }
            } else if (c === "\"") {
                if ($.trim(cell) !== "" || wasQuoted) {
                    return { problem: { line: line, key: "table_stray_quote" } };
                }
                cell = "";
                quoted = true;
                wasQuoted = true;
            } else if (c === separator) {
                endCell();
            } else if (c === "\r" || c === "\n") {
                if (c === "\r" && source.charAt(i + 1) === "\n") {
                    i++;
                }
                endLine();
                line++;
                startLine = line;
            } else if (wasQuoted && c !== " " && c !== "\t") {
                return { problem: { line: line, key: "table_stray_quote" } };
            } else {
                cell += c;
            }
        }
        if (quoted) {
            return { problem: { line: startLine, key: "table_open_quote" } };
        }
        if (cell !== "" || wasQuoted || cells.length > 0) {
            endLine();
        }
        if (lines.length === 0 || (lines[0].cells.length === 1 && lines[0].cells[0] === "")) {
            return { problem: { key: "table_empty" } };
        }
        return { lines: lines, separator: separator };
    },

    // Where the comma is the decimal mark, spreadsheets write a number as 1,5 and the table
    // with semicolons; the unit takes 1.5.
    _decimalPoint: function (value, column, template, separator) {
        var field = CommissioningTable.field(column, template);
        return separator === ";" && field.kind === "number" && /^-?[0-9]+,[0-9]+$/.test(value) ? value.replace(",", ".") : value;
    },

    _separator: function (source) {
        var header = source.split(/\r\n|\r|\n/)[0].replace(/"([^"]|"")*"/g, "");
        var count = function (c) {
            return header.split(c).length - 1;
        };
        return count(";") > count(",") ? ";" : ",";
    },

    // What a column names: { path, list, key, field, shape, rule, user } or null when it names
    // no field of the template a table may set. The page rule is the Backup tab's.
    field: function (name, template) {
        var match = /^([A-Za-z][A-Za-z0-9]*)(?:\[([^\]]+)\])?(?:\.([^.[\]]+))?$/.exec(name);
        if (match === null) {
            return null;
        }
        var list = match[1], key = match[2], field = match[3];
        var own = function (record, name) {
            return Object.prototype.hasOwnProperty.call(record, name) ? record[name] : undefined;
        };
        var shape = own(BackupFile._shape, list);
        if (shape === undefined) {
            return null;
        }
        if (list === "utenti") {
            if (key === undefined || !/^[1-9][0-9]{0,2}$/.test(key) || CommissioningTable._userFields.indexOf(field) < 0) {
                return null;
            }
            return CommissioningTable._described(name, list, key, field, own(shape[0], field), true);
        }
        if (typeof shape === "string") {
            return key === undefined && field === undefined ? CommissioningTable._described(name, list, undefined, list, shape) : null;
        }
        if (!Array.isArray(shape)) {
            var recordKind = key === undefined && field !== undefined ? own(shape, field) : undefined;
            return recordKind === undefined || list === "eseguiComando" ? null : CommissioningTable._described(name, list, undefined, field, recordKind);
        }
        var keys = CommissioningTable._lists[list];
        if (keys === undefined || key === undefined || field === undefined || keys.indexOf(field) >= 0) {
            return null;
        }
        var kind = own(shape[0], field) !== undefined ? own(shape[0], field) : own(shape[0], field + "?");
        if (typeof kind !== "string" || CommissioningTable.record(template, list, key) === undefined) {
            return null;
        }
        // A thermostat's input takes its label, range and unit from the thermostat.
        if (list === "ais" && CommissioningTable._thermostatSets.indexOf(field) >= 0
                && CommissioningTable.record(template, "termostato", key) !== undefined) {
            return null;
        }
        return CommissioningTable._described(name, list, key, field, kind);
    },

    _described: function (name, list, key, field, kind, user) {
        var ruleName = list === field ? field : list + "." + field;
        return { path: name, list: list, key: key, field: field, kind: kind, rule: BackupFile._pageRules[ruleName], user: user === true };
    },

    // The record of a list the plan keys as `key` ("1", "1 A").
    record: function (configuration, list, key) {
        return (configuration[list] || []).find(function (record) {
            return BackupFile._key(record, CommissioningTable._lists[list]) === key;
        });
    },

    // A cell the file check or the page would refuse, as a Backup file's value is refused.
    _rowProblems: function (row, template, templatesUsers) {
        var problems = [];
        var numbers = {};
        $.each(row.cells, function (column, value) {
            var field = CommissioningTable.field(column, template);
            var record = field.key === undefined || field.user ? {} : CommissioningTable.record(template, field.list, field.key);
            if (field.field === "min" || field.field === "max") {
                var decimals = row.cells[field.list + "[" + field.key + "].decimali"];
                record = $.extend({}, record, decimals === undefined ? {} : { decimali: decimals });
            }
            var refused = BackupFile._checkValue(value, field.kind, column) !== null
                || (field.rule !== undefined && !BackupFile._pageTakes(field.rule, value, record));
            if (refused) {
                problems.push({ line: row.line, row: row.number, column: column, key: "table_value_refused", value: value });
            } else if (field.user && field.field === "numero") {
                if (numbers[value] !== undefined) {
                    problems.push({ line: row.line, row: row.number, column: column, key: "table_user_twice", value: value });
                }
                numbers[value] = true;
            }
        });
        // A user is found by its number, and a new one needs a name.
        $.each(row.cells, function (column) {
            var field = CommissioningTable.field(column, template);
            var place = "utenti[" + (field.user ? field.key : "") + "].";
            var named = row.cells[place + "nome"] !== undefined || (templatesUsers && template.utenti[Number(field.key) - 1] !== undefined);
            if (field.user && field.field !== "numero" && row.cells[place + "numero"] === undefined) {
                problems.push({ line: row.line, row: row.number, column: column, key: "table_user_without_number" });
            } else if (field.user && field.field === "numero" && !named) {
                problems.push({ line: row.line, row: row.number, column: column, key: "table_user_without_name" });
            }
        });
        return problems;
    },

    // Rows are found by the unit's phone number: two rows for one number would be ambiguous.
    _repeatedUnits: function (rows) {
        var seen = {};
        var problems = [];
        $.each(rows, function (i, row) {
            var number = row.cells.numero;
            if (number === undefined) {
                return;
            }
            if (seen[number] !== undefined) {
                problems.push({ line: row.line, row: row.number, column: "numero", key: "table_unit_twice", value: number });
            }
            seen[number] = true;
        });
        return problems;
    },

    // The row for a unit: the one holding its phone number, otherwise the first not yet used.
    // `used` lists the lines of the rows other units took. Null when none is left.
    rowFor: function (table, unitNumber, used) {
        var number = TR850._trimSpaces(String(unitNumber || ""));
        var own = number === "" ? undefined : table.rows.find(function (row) {
            return row.cells.numero === number;
        });
        if (own !== undefined) {
            return own;
        }
        var next = table.rows.find(function (row) {
            return used.indexOf(row.line) < 0;
        });
        return next === undefined ? null : next;
    }
};
