/*
 * Flattens the instruction catalogue into text that can be compared line by line. It first walks
 * the groups, pages and entries as stored, then the legend, and last asks CodeTemplateAt for each
 * cell of the fixed-size grid. The catalogue is thus shown both through its lists and through the
 * lookup by position.
 */
#include "catalog_dump.h"

#include <string_view>

#include "instr_catalog.h"

namespace {

// Escaping quotes and backslashes keeps the end of a text unambiguous. Other bytes, UTF-8
// included, pass unchanged.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

std::string DumpCatalog() {
    const TInstrCatalog& catalog = InstrCatalog();
    std::string dump;
    // The printed numbers count from 0, like the arguments of CodeTemplateAt, so an entry line can
    // be matched with its cell below.
    for (std::size_t g = 0; g < catalog.Groups.size(); ++g) {
        const TInstrGroup& group = catalog.Groups[g];
        dump += "group " + std::to_string(g) + ' ' + Quoted(group.Caption) + '\n';
        for (std::size_t p = 0; p < group.Pages.size(); ++p) {
            const TInstrPage& page = group.Pages[p];
            dump += "  page " + std::to_string(g) + '.' + std::to_string(p) + ' ' +
                    Quoted(page.Caption) + " width " + std::to_string(page.ButtonWidth) + '\n';
            for (const std::string_view line : page.RemarkLines) {
                dump += "    remark " + Quoted(line) + '\n';
            }
            for (std::size_t e = 0; e < page.Entries.size(); ++e) {
                const TInstrEntry& entry = page.Entries[e];
                dump += "    entry " + std::to_string(e) + ' ' + Quoted(entry.Caption) + ' ' +
                        Quoted(entry.CodeTemplate) + ' ' + Quoted(entry.Description) + '\n';
            }
        }
    }
    for (const std::string_view line : catalog.NotationLegend) {
        dump += "legend " + Quoted(line) + '\n';
    }
    // The table the generator reads, fillers included.
    for (int g = 0; g < MaxGroups; ++g) {
        for (int p = 0; p < MaxPages; ++p) {
            dump += "cells " + std::to_string(g) + '.' + std::to_string(p) + ':';
            for (int e = 0; e < MaxEntries; ++e) {
                dump += ' ';
                dump += CodeTemplateAt(g, p, e);
            }
            dump += '\n';
        }
    }
    return dump;
}
