// Ends a pass over a binding table.
#undef XB_ENUM
#undef XB_CLASS
#undef XB_VALUE_FIELD_
#undef XB_ENUM_FIELD_
#undef XB_ATTR
#undef XB_ELEM
#undef XB_ATTR_ENUM
#undef XB_ELEM_ENUM
#undef XB_CHILD
#undef XB_LIST
#undef XB_VALUE_LIST
#undef XB_ENUM_LIST
#undef XB_METHODS
#undef XB_END
