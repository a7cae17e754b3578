// Filled in by the registry layer.
