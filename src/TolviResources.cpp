#include "TolviResources.h"

#include <QtGlobal>

void TolviResources::init()
{
    Q_INIT_RESOURCE(tolvi_resources);
}
