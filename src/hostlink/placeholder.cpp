// hostlink
