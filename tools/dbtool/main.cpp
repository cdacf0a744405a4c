// dbtool: creates, inspects and exports configuration databases for administrators and
// tests. The key is the DatabasePassword setting (see platform/db/readme.md).
#include "common/db/Schema.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabasePassword.h"
#include "platform/db/Recordset.h"
#include "tools/dbtool/CsvWriter.h"

#include <fstream>
#include <iostream>
#include <span>
#include <string>

namespace {

using platform::db::Connection;

int usage()
{
    std::cerr << "usage: dbtool create FILE [Database.mdb|SystemLog.mdb]\n"
                 "       dbtool templates FOLDER      (Database.mdb.tmp and SystemLog.mdb.tmp)\n"
                 "       dbtool tables FILE           (table names and row counts)\n"
                 "       dbtool rows FILE TABLE       (rows as CSV on standard output)\n"
                 "       dbtool export FILE TABLE OUT.csv [--with-secrets]\n"
                 "       dbtool check FILE            (integrity check)\n"
                 "Password, PSWD and Pass columns are shown as *** unless --with-secrets is given.\n";
    return 2;
}

// Matches by substring, so any column name containing Pass is masked, which already takes in every
// name containing Password.
bool isSecretColumn(const std::string& name)
{
    return name.find("Password") != std::string::npos || name.find("PSWD") != std::string::npos
        || name.find("Pass") != std::string::npos;
}

// A file whose name starts with SystemLog gets the SystemLog.mdb schema; every other name gets
// Database.mdb.
std::string schemaFileFor(const std::filesystem::path& file)
{
    return file.filename().string().starts_with("SystemLog") ? "SystemLog.mdb" : "Database.mdb";
}

// Writes the header row first, then one record per row. A secret column is masked only when its
// text is non-empty, so an empty value stays visibly empty.
void writeRows(const Connection& c, const std::string& table, std::ostream& out, bool withSecrets)
{
    platform::db::Recordset rs;
    rs.openTable(c, table);
    tools::dbtool::writeCsvRecord(out, rs.fieldNames());
    for (; !rs.eof(); rs.moveNext()) {
        std::vector<std::string> fields;
        for (size_t i = 0; i < rs.fieldNames().size(); ++i) {
            const auto v = rs.field(static_cast<int>(i));
            if (!withSecrets && isSecretColumn(rs.fieldNames()[i]) && !v.textOrEmpty().empty())
                fields.emplace_back("***");
            else
                fields.push_back(v.textOrEmpty());
        }
        tools::dbtool::writeCsvRecord(out, fields);
    }
}

// Writes a template through a temporary name, so a half-made file never has the real name.
void makeTemplate(const std::filesystem::path& folder, const std::string& schemaFile, const std::string& key)
{
    // For example, Database.mdb is built as folder/Database.mdb.tmp.new and then renamed to
    // folder/Database.mdb.tmp. A leftover .new file from an earlier run is removed first.
    const auto target = folder / (schemaFile + ".tmp");
    auto temp = target;
    temp += ".new";
    std::filesystem::remove(temp);
    common::db::CreateDatabase(temp, schemaFile, key);
    std::filesystem::rename(temp, target);
}

// args[0] is the program, args[1] the command and args[2] the file or folder. create and templates
// return before any connection is made; every other command opens the file read-only with the key.
int run(std::span<char*> args)
{
    if (args.size() < 3)
        return usage();
    const std::string command = args[1];
    const std::filesystem::path file = args[2];
    // Read once and used both for creating and for opening.
    const std::string key = platform::db::DatabasePassword();
    if (command == "create") {
        // An explicit fourth argument picks the schema; without it the file name decides.
        common::db::CreateDatabase(file, args.size() > 3 ? args[3] : schemaFileFor(file), key);
        return 0;
    }
    if (command == "templates") {
        std::filesystem::create_directories(file);
        for (const auto& name : common::db::SchemaFiles())
            makeTemplate(file, name, key);
        return 0;
    }
    Connection c;
    // Any exception thrown while opening reaches main, which prints it and returns 1.
    c.open(file, key, platform::db::OpenMode::ReadOnly);
    if (command == "tables") {
        for (const auto& t : c.tableNames())
            std::cout << t << '\t' << c.scalar("SELECT count(*) FROM " + platform::db::quoteName(t)).toInt64()
                      << '\n';
        return 0;
    }
    if (command == "check") {
        const auto result = c.check(true);
        std::cout << result << '\n';
        // Exits 1 whenever the check text is anything other than "ok".
        return result == "ok" ? 0 : 1;
    }
    // rows always masks secrets; only export accepts --with-secrets, and only as its sixth
    // argument.
    if (command == "rows" && args.size() >= 4) {
        writeRows(c, args[3], std::cout, false);
        return 0;
    }
    if (command == "export" && args.size() >= 5) {
        const bool withSecrets = args.size() > 5 && std::string(args[5]) == "--with-secrets";
        // Binary mode writes the CRLF record endings unchanged.
        std::ofstream out(args[4], std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + args[4]);
        writeRows(c, args[3], out, withSecrets);
        // Closing flushes the stream, so a failed write shows in the state checked next.
        out.close();
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + args[4]);
        return 0;
    }
    // An unknown command, or rows or export given too few arguments, prints usage and exits 2.
    return usage();
}

} // namespace

int main(int argc, char** argv)
{
    // Any std::exception, whether from the database layer or a failed write, becomes one line on
    // standard error and exit code 1. Usage errors exit 2 instead.
    try {
        return run(std::span<char*>(argv, static_cast<size_t>(argc)));
    } catch (const std::exception& e) {
        std::cerr << "dbtool: " << e.what() << '\n';
        return 1;
    }
}
