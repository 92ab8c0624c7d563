// Stands in until the models land; removed then.
namespace tervalin_models_pending { int unused = 0; }
