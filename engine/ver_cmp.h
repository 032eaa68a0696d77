// Unit ver_cmp: version comparison.
#pragma once
