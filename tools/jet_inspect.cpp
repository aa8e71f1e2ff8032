// Lists the tables, columns and indexes of a Jet file as the engine sees
// them, and the rows of one table: a tool for looking at sample files.
//   jet_inspect <file.mdb> [table]

#include <cstdio>
#include <iostream>

#include "dbengine/jet_file.h"
#include "runtime/runtime_error.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: jet_inspect <file.mdb> <table>\n";
        return 2;
    }
    try {
        dbengine::jet::JetFile file(argv[1]);
        dbengine::jet::JetTable table(file, argv[2]);
        for (const auto& c : table.columns()) {
            std::cout << "column " << c.name << " type " << c.type << " size " << c.size
                      << " number " << c.number << (c.fixed ? " fixed" : " variable") << "\n";
        }
        for (const auto& i : table.indexes()) {
            std::cout << "index " << i.name << " on";
            for (auto k : i.keyColumns) std::cout << " " << table.columns()[k].name;
            std::cout << "\n";
        }
        std::vector<std::size_t> all;
        for (std::size_t i = 0; i < table.columns().size(); ++i) all.push_back(i);
        table.scan(
            all, [&](const dbengine::jet::RowRef& ref, const std::vector<dbengine::Value>& values) {
                std::cout << ref.page << "/" << ref.row << ":";
                for (const auto& v : values) {
                    if (dbengine::isNull(v)) {
                        std::cout << " Null";
                    } else {
                        std::cout << " [" << dbengine::toText(v) << "]";
                    }
                }
                std::cout << "\n";
            });
    } catch (const rt::RuntimeError& e) {
        std::cerr << "jet_inspect: " << e.number() << " " << e.description() << "\n";
        return 1;
    }
    return 0;
}
