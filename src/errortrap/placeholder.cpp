// Error trapping and call tracing.
