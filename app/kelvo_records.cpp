/*
 * Builds the run's records, handing the link the configuration and match members.
 */
#include "app/kelvo_records.h"

KelvoRecords::KelvoRecords(const ClockSource& source, std::chrono::milliseconds resolverPass)
    : clock(source), link(config, match, resolverPass) {}

KelvoRecords::~KelvoRecords() = default;
