/*
 * Reads and writes suppliers and information pages, leaving the page's own layout to RPageFactory.
 */
#include "model/RSupplier.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "model/RArticle.h"
#include "model/RDepartment.h"

RSupplier::RSupplier(ZDRReader& reader) {
    name_ = readText1(reader);
    // Without the flag page_ stays null, and the writer derives the same flag from that.
    if (reader.readBOOL()) page_ = RPageFactory::readPage(reader);
    departmentIds_ = readIdList(reader);
}

void RSupplier::writeToWriter(ZDRWriter& writer) const {
    writeText1(writer, name_);
    if (writer.writeBOOL(page_ != nullptr)) RPageFactory::writePage(writer, *page_);
    writeIdList(writer, departmentIds_);
}

RInformation::RInformation(ZDRReader& reader) : page_(RPageFactory::readPage(reader)) {}

void RInformation::writeToWriter(ZDRWriter& writer) const {
    // This layout has no flag for a missing page, so a null page has no stored form.
    if (!page_) throw ZDRWriterException("An information record without its page cannot be written.");
    RPageFactory::writePage(writer, *page_);
}
