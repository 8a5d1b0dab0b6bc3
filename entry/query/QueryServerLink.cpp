/*
 * Hands out one shared link object, built on first use.
 */
#include "entry/query/QueryServerLink.h"

namespace vak {

QueryServerLink& QueryServerLink::instance() {
    static QueryServerLink link;
    return link;
}

} // namespace vak
